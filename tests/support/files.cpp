#include "support/files.h"
#include <windows.h>

namespace kt {

std::string WindowsDir()
{
    char dir[MAX_PATH];
    UINT n = GetWindowsDirectoryA(dir, sizeof dir);
    return std::string(dir, n);
}

std::string RegDbPath()
{
    std::string dir = WindowsDir();
    if (dir.empty() || dir.back() != '\\')
        dir += '\\';
    return dir + "AUTOLNCH.REG";
}

bool FileExists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

Bytes ReadFileBytes(const std::string& path)
{
    Bytes bytes;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return bytes;
    // Read to the end rather than to the size: a file of /proc, seen through Z:, has none.
    DWORD size = GetFileSize(h, nullptr);
    bytes.resize(size != INVALID_FILE_SIZE ? size : 0);
    DWORD got = 0;
    if (!bytes.empty() && !ReadFile(h, bytes.data(), size, &got, nullptr))
        got = 0;
    bytes.resize(got);
    uint8_t chunk[4096];
    while (ReadFile(h, chunk, sizeof chunk, &got, nullptr) && got)
        bytes.insert(bytes.end(), chunk, chunk + got);
    CloseHandle(h);
    return bytes;
}

void WriteFileBytes(const std::string& path, const Bytes& bytes)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return;
    DWORD put = 0;
    if (!bytes.empty())
        WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
    CloseHandle(h);
}

void DeleteIfPresent(const std::string& path)
{
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path.c_str());
}

void RemoveName(const std::string& path)
{
    // A rename over the name replaces a link itself; the plain file it leaves there is
    // then deleted as any other.
    const std::string standIn = path + ".kvbt_gone";
    WriteFileBytes(standIn, {});
    if (!MoveFileExA(standIn.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING))
        DeleteIfPresent(standIn);
    DeleteIfPresent(path);
}

Bytes ReadDb() { return ReadFileBytes(RegDbPath()); }
void WriteDb(const Bytes& bytes) { WriteFileBytes(RegDbPath(), bytes); }
void RemoveDb() { DeleteIfPresent(RegDbPath()); }

namespace {

// The host's name of a path under Wine (kernel32 exports it there only), empty elsewhere.
std::string HostPath(const std::string& path)
{
    using UnixNameFn = char*(CDECL*)(LPCWSTR);
    auto unixName = reinterpret_cast<UnixNameFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    WCHAR wide[MAX_PATH];
    if (!unixName || !MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH))
        return "";
    char* host = unixName(wide);
    std::string text = host ? host : "";
    if (host)
        HeapFree(GetProcessHeap(), 0, host);
    return text;
}

// Single quotes for the host's shell, inside a double-quoted argument of the command line
// (whose rules leave backslashes before anything but a double quote alone).
std::string ShellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

bool UnderWine()
{
    return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
}

} // namespace

bool MakeSymbolicLink(const std::string& link, const std::string& target)
{
    if (!UnderWine()) {
        using CreateLinkFn = BOOLEAN(WINAPI*)(LPCSTR, LPCSTR, DWORD);
        auto create = reinterpret_cast<CreateLinkFn>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "CreateSymbolicLinkA")));
        constexpr DWORD kUnprivileged = 0x2;   // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
        return create && (create(link.c_str(), target.c_str(), kUnprivileged) || create(link.c_str(), target.c_str(), 0));
    }
    const std::string done = TempPath("link_made");
    std::string from = HostPath(link), to = HostPath(target), said = HostPath(done);
    if (from.empty() || to.empty() || said.empty())
        return false;
    // Wine starts a host program, but gives no handle of it to wait on or ask its exit
    // code of: the shell writes ln's exit code to a file of this side's, which says when
    // it is done and how it went.
    std::string command = "/bin/sh -c \"ln -s " + ShellQuoted(to) + " " + ShellQuoted(from) + "; echo $? >" +
                          ShellQuoted(said) + "\"";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    if (pi.hThread)
        CloseHandle(pi.hThread);
    if (pi.hProcess)
        CloseHandle(pi.hProcess);
    Bytes code;
    for (DWORD start = GetTickCount(); GetTickCount() - start < 10000; Sleep(10)) {
        code = ReadFileBytes(done);
        if (!code.empty() && code.back() == '\n')
            break;
    }
    DeleteIfPresent(done);
    return code == Bytes{'0', '\n'};
}

std::string SparePath() { return WindowsDir() + "\\AUTOLNCH.NEW"; }
std::string KeptPath() { return WindowsDir() + "\\AUTOLNCH.OLD"; }

namespace {

bool FileInfo(const std::string& path, BY_HANDLE_FILE_INFORMATION& info)
{
    HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    bool ok = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    return ok;
}

bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b)
{
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

} // namespace

namespace {

bool IsDbItself(const std::string& path)
{
    BY_HANDLE_FILE_INFORMATION db = {}, side = {};
    return FileInfo(RegDbPath(), db) && FileInfo(path, side) && SameFile(db, side);
}

} // namespace

std::string SpareNow()
{
    for (const std::string& path : {SparePath(), KeptPath()})
        if (FileExists(path) && !IsDbItself(path))
            return path;
    return "";
}

void DeleteSideFiles()
{
    DeleteIfPresent(SparePath());
    DeleteIfPresent(KeptPath());
}

bool DeleteSecondNamesOfDb()
{
    bool gone = true;
    for (const std::string& path : {SparePath(), KeptPath()})
        if (FileExists(path) && IsDbItself(path)) {
            DeleteIfPresent(path);
            gone = gone && !FileExists(path);
        }
    return gone;
}

std::string WhatIsLeftBesideDb(bool heldOpen)
{
    int spares = 0;
    for (const std::string& path : {SparePath(), KeptPath()}) {
        if (!FileExists(path))
            continue;
        std::string name = path.substr(path.find_last_of('\\') + 1);
        if (IsDbItself(path)) {
            if (!heldOpen)
                return name + " is left as a second name of the database";
            continue;
        }
        BY_HANDLE_FILE_INFORMATION spare = {};
        if (!FileInfo(path, spare))
            return "the spare " + name + " cannot be looked at";
        if (spare.nNumberOfLinks != 1)
            return "the spare " + name + " has " + std::to_string(spare.nNumberOfLinks) + " names";
        ++spares;
    }
    return spares > 1 ? "two spares are left" : "";
}

std::string ExePath()
{
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    return std::string(path, n);
}

std::string X86Bin()
{
    char dir[MAX_PATH] = "";
    DWORD n = GetEnvironmentVariableA("KVB_X86_BIN", dir, sizeof dir);
    return n > 0 && n < sizeof dir ? dir : "";
}

std::string ExeDir()
{
    std::string path = ExePath();
    return path.substr(0, path.find_last_of('\\'));
}

std::string HelperPath(const std::string& name)
{
    std::string here = ExeDir() + "\\" + name + ".exe";
    if (FileExists(here))
        return here;
    std::string dir = ExeDir();
    return dir.substr(0, dir.find_last_of('\\')) + "\\" + name + ".exe";
}

std::string TempPath(const std::string& tag)
{
    static LONG counter;
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    std::string path = std::string(dir) + "kvbt_" + tag + "_" + std::to_string(GetCurrentProcessId()) + "_" +
                       std::to_string(InterlockedIncrement(&counter)) + ".txt";
    DeleteIfPresent(path);
    return path;
}

std::vector<std::string> ReadLines(const std::string& path)
{
    Bytes b = ReadFileBytes(path);
    std::vector<std::string> lines;
    std::string line;
    for (uint8_t c : b) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += static_cast<char>(c);
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

} // namespace kt
