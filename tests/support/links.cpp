// SPDX-License-Identifier: MIT
#include "support/links.h"
#include "support/files.h"
#include "support/processes.h"
#include <windows.h>

namespace kt {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The host's name of a path under Wine (kernel32 exports the call there only); empty
// elsewhere.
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

// Runs a shell command on the host and waits for it, for at most 10 s; true when it
// succeeded. Wine starts a host program as it starts its own, with arguments made from the
// command line as a Windows program's are, but gives no handle to wait on: the command
// says that it is done by making a file.
bool RunOnHost(const std::string& shellCommand)
{
    const std::string done = TempPath("host_done");
    const std::string doneOnHost = HostPath(done);
    if (doneOnHost.empty())
        return false;
    std::string line = "/bin/sh -c \"" + shellCommand + " && : > '" + doneOnHost + "'\"";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    if (pi.hThread)
        CloseHandle(pi.hThread);
    if (pi.hProcess)
        CloseHandle(pi.hProcess);
    bool succeeded = WaitUntil([&] { return FileExists(done); }, 10000);
    DeleteIfPresent(done);
    return succeeded;
}

bool FileId(const std::string& path, BY_HANDLE_FILE_INFORMATION& info)
{
    HANDLE h = CreateFileA(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    bool ok = GetFileInformationByHandle(h, &info) != FALSE;
    CloseHandle(h);
    return ok;
}

// Opened through `at` is the file `target` names.
bool OpensAs(const std::string& at, const std::string& target)
{
    BY_HANDLE_FILE_INFORMATION a = {}, b = {};
    return FileId(at, a) && FileId(target, b) && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

// A host path as one word of the shell command (host paths of ours hold no quote).
std::string Quoted(const std::string& text)
{
    return "'" + text + "'";
}

} // namespace

bool UnderWine()
{
    return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
}

bool MakeSymbolicLink(const std::string& at, const std::string& target)
{
    bool asked = false;
    if (UnderWine()) {
        std::string from = HostPath(at), to = HostPath(target);
        asked = !from.empty() && !to.empty() && RunOnHost("ln -s " + Quoted(to) + " " + Quoted(from));
    } else {
        using CreateLinkFn = BOOLEAN(WINAPI*)(LPCSTR, LPCSTR, DWORD);
        auto create = reinterpret_cast<CreateLinkFn>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "CreateSymbolicLinkA")));
        constexpr DWORD kUnprivileged = 0x2;   // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
        asked = create && (create(at.c_str(), target.c_str(), kUnprivileged) || create(at.c_str(), target.c_str(), 0));
    }
    if (!asked)
        return false;
    return GetFileAttributesA(target.c_str()) == INVALID_FILE_ATTRIBUTES || OpensAs(at, target);
}

bool RemoveLink(const std::string& at)
{
    if (!UnderWine())
        return DeleteFileA(at.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
    std::string host = HostPath(at);
    return !host.empty() && RunOnHost("rm -f " + Quoted(host));
}

} // namespace kt
