// SPDX-License-Identifier: MIT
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
    // A Windows directory that is a drive's root already ends in a backslash; any other needs one
    // added.
    if (dir.empty() || dir.back() != '\\')
        dir += '\\';
    return dir + "AUTOLNCH.REG";
}

bool FileExists(const std::string& path)
{
    // True for a directory as well, since only the existence of attributes is asked.
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

Bytes ReadFileBytes(const std::string& path)
{
    Bytes bytes;
    // Sharing everything lets the read succeed while another process has the file open for writing
    // or is about to delete it, provided that process shares reading.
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
    // Keeps only what the first read delivered; the loop below then appends whatever lies beyond
    // the reported size, until a read fails or returns nothing.
    bytes.resize(got);
    uint8_t chunk[4096];
    while (ReadFile(h, chunk, sizeof chunk, &got, nullptr) && got)
        bytes.insert(bytes.end(), chunk, chunk + got);
    CloseHandle(h);
    return bytes;
}

void WriteFileBytes(const std::string& path, const Bytes& bytes)
{
    // Replaces any earlier content. With no sharing, the open fails while another handle has the
    // file open for reading or writing, and the function then returns without a word.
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
    // DeleteFileA refuses a read-only file, so the attribute goes first. When nothing has the
    // name, both calls just fail.
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path.c_str());
}

void RemoveName(const std::string& path)
{
    const std::string standIn = path + ".kvbt_gone";
    WriteFileBytes(standIn, {});
    if (!MoveFileExA(standIn.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING))
        DeleteIfPresent(standIn);
    DeleteIfPresent(path);
}

Bytes ReadDb() { return ReadFileBytes(RegDbPath()); }
void WriteDb(const Bytes& bytes) { WriteFileBytes(RegDbPath(), bytes); }
void RemoveDb() { DeleteIfPresent(RegDbPath()); }

std::vector<std::string> FilesBesideDb()
{
    return FilesBesideDbIn(WindowsDir());
}

std::vector<std::string> FilesBesideDbIn(const std::string& folder)
{
    std::vector<std::string> found;
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA((folder + "\\AUTOLNCH.*").c_str(), &data);
    if (search == INVALID_HANDLE_VALUE)
        return found;
    // FindFirstFileA has already filled in the first match, so the body runs before the next one
    // is asked for.
    do {
        // Compared without regard to case, as Windows file names are, so "autolnch.reg" is left
        // out too.
        if (lstrcmpiA(data.cFileName, "AUTOLNCH.REG") != 0 && lstrcmpiA(data.cFileName, "AUTOLNCH.LOG") != 0)
            found.push_back(folder + "\\" + data.cFileName);
    } while (FindNextFileA(search, &data));
    FindClose(search);
    return found;
}

std::string AsidePath(DWORD pid, DWORD number)
{
    char name[32];
    // Process 0x1A4 with number 3 gives "AUTOLNCH.000001A4-00000003": 26 characters and the NUL,
    // within the 32 bytes.
    wsprintfA(name, "AUTOLNCH.%08lX-%08lX", pid, number);
    return WindowsDir() + "\\" + name;
}

std::string WhatIsLeftBesideDb()
{
    return WhatIsLeftBesideDbIn(WindowsDir());
}

std::string WhatIsLeftBesideDbIn(const std::string& folder)
{
    std::string left;
    for (const std::string& path : FilesBesideDbIn(folder))
        left += (left.empty() ? "" : ", ") + path.substr(path.find_last_of('\\') + 1);
    return left.empty() ? "" : "left beside the database: " + left;
}

bool DeleteFilesBesideDb()
{
    for (const std::string& path : FilesBesideDb()) {
        // The read-only attribute is cleared only when the plain delete is refused: on a
        // second name it is the other file's attribute too.
        if (!DeleteFileA(path.c_str()) && GetLastError() == ERROR_ACCESS_DENIED &&
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL))
            DeleteFileA(path.c_str());
    }
    // Searches again rather than trusting the delete results, so a file that appeared meanwhile
    // counts as well.
    return FilesBesideDb().empty();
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
    // An unset variable gives 0, and a value too long for the buffer gives the size it would need;
    // both end as an empty string.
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
    // The fallback one folder up is returned unchecked: for a program in C:\t\copy it is
    // C:\t\name.exe, whether or not that exists.
    return dir.substr(0, dir.find_last_of('\\')) + "\\" + name + ".exe";
}

std::string TempPath(const std::string& tag)
{
    static LONG counter;
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    // The process id separates programs running at once, and the counter separates calls within
    // one, across threads too.
    std::string path = std::string(dir) + "kvbt_" + tag + "_" + std::to_string(GetCurrentProcessId()) + "_" +
                       std::to_string(InterlockedIncrement(&counter)) + ".txt";
    // A process id can be used again, so an earlier run may have left a file of this very name.
    DeleteIfPresent(path);
    return path;
}

std::vector<std::string> ReadLines(const std::string& path)
{
    Bytes b = ReadFileBytes(path);
    std::vector<std::string> lines;
    std::string line;
    for (uint8_t c : b) {
        // Only the line feed ends a line and every carriage return is dropped: "a\r\n\r\nb" gives
        // "a", an empty line and "b".
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += static_cast<char>(c);
        }
    }
    // Keeps a last line that has no line feed yet, as in a log still being written.
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

bool FileIndex(const std::string& path, ULONGLONG& index)
{
    // Asking for no access rights is enough to query the file's information, and so does not
    // collide with handles that refuse to share reading.
    HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    BY_HANDLE_FILE_INFORMATION info = {};
    bool ok = h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h, &info);
    if (h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
    // The high half goes above the low: 1 and 2 make 0x100000002. On failure the index is 0, since
    // info starts zeroed.
    index = static_cast<ULONGLONG>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    return ok;
}

bool ReadFileDacl(const std::string& path, std::vector<BYTE>& sd, PACL& acl)
{
    acl = nullptr;
    DWORD need = 0;
    // This first call has no buffer and is expected to fail; it serves to learn the size needed.
    GetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &need);
    sd.assign(need ? need : 1, 0);
    if (!need || !GetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, sd.data(), need, &need))
        return false;
    BOOL present = FALSE, defaulted = FALSE;
    // On success acl points into the bytes of sd, so resizing or refilling that vector leaves it
    // dangling.
    if (!GetSecurityDescriptorDacl(sd.data(), &present, &acl, &defaulted))
        return false;
    if (!present)
        acl = nullptr;
    return true;
}

} // namespace kt
