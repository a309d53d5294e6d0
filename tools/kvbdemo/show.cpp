// SPDX-License-Identifier: MIT
#include "show.h"
#include <windows.h>
#include <cstdio>

namespace {

// Shows the two lists the story is about: the database, by running kvbreg.exe from this
// executable's directory, and the still-image launch list, read straight from the registry. Kvbreg
// flushes before it starts the tool and again at the end, so that the lines of parent and child
// appear in order. StillImageCommand reads one entry of the same registry key for the caller to
// run.
constexpr char kStillImageApps[] = "Software\\Microsoft\\Windows\\CurrentVersion\\StillImage\\Registered Applications";

std::string SelfDir()
{
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string self(path, n);
    return self.substr(0, self.find_last_of('\\'));
}

} // namespace

std::string DatabasePath()
{
    char dir[MAX_PATH];
    UINT n = GetWindowsDirectoryA(dir, sizeof dir);
    std::string path(dir, n);
    // The Windows directory comes without a final backslash unless it is a drive's root.
    if (path.empty() || path.back() != '\\')
        path += '\\';
    return path + "AUTOLNCH.REG";
}

int Kvbreg(const std::string& args)
{
    std::printf("  $ kvbreg %s\n", args.c_str());
    std::fflush(stdout);
    std::string line = "\"" + SelfDir() + "\\kvbreg.exe\" " + args;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    // Errors go to standard output too, so they appear in place among the other lines. The child
    // can use these handles only because CreateProcessA is told to inherit them (TRUE).
    si.hStdError = GetStdHandle(STD_OUTPUT_HANDLE);
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        std::printf("  (kvbreg.exe could not be started)\n");
        return -1;
    }
    DWORD code = 0;
    WaitForSingleObject(pi.hProcess, 60000);
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    if (code != 0)
        std::printf("  (exit code %lu)\n", static_cast<unsigned long>(code));
    std::fflush(stdout);
    return static_cast<int>(code);
}

void ShowDatabase()
{
    Kvbreg("list");
}

std::string StillImageCommand(const std::string& name)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kStillImageApps, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return "";
    char data[1024] = {};
    // One byte is held back from the zeroed buffer, so the text ends in a null even if the stored
    // value does not.
    DWORD size = sizeof data - 1;
    LONG got = RegQueryValueExA(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    return got == ERROR_SUCCESS ? data : "";
}

void ShowStillImageList()
{
    // Apart from kvbreg's output above it: this is the service's own list, read by the demo.
    std::printf("\nThe still-image service's launch list (its registry key, read by the demo):\n");
    HKEY key;
    int shown = 0;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kStillImageApps, 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
        for (DWORD i = 0;; ++i) {
            char name[300], data[1024];
            // Set anew each round, because RegEnumValueA overwrites both sizes with the lengths it
            // found.
            DWORD nameSize = sizeof name, dataSize = sizeof data - 1, type = 0;
            if (RegEnumValueA(key, i, name, &nameSize, nullptr, &type, reinterpret_cast<BYTE*>(data), &dataSize) !=
                ERROR_SUCCESS)
                break;
            data[dataSize] = '\0';
            std::printf("    \"%s\" -> %s\n", name, data);
            ++shown;
        }
        RegCloseKey(key);
    }
    if (!shown)
        std::printf("    (empty)\n");
    std::printf("\n");
    std::fflush(stdout);
}
