// SPDX-License-Identifier: MIT
#include "command_runs.h"
#include <windows.h>
#include <vector>

namespace kvbreg {
namespace {

// The module's file path, "" when the system gives none.
std::string ModulePath(HMODULE module)
{
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
    return length == 0 || length >= MAX_PATH ? "" : std::string(path, length);
}

// "1.0.0" from the file's fixed version information, or "" for a file without one.
std::string FileVersion(const std::string& path)
{
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    if (size == 0)
        return "";
    std::vector<char> block(size);
    if (!GetFileVersionInfoA(path.c_str(), 0, size, block.data()))
        return "";
    VS_FIXEDFILEINFO* info = nullptr;
    UINT infoSize = 0;
    if (!VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&info), &infoSize) || infoSize < sizeof *info)
        return "";
    return std::to_string(HIWORD(info->dwFileVersionMS)) + "." + std::to_string(LOWORD(info->dwFileVersionMS)) + "." +
           std::to_string(HIWORD(info->dwFileVersionLS));
}

} // namespace

int RunVersion(const Command&, const Arguments&)
{
    std::string own = FileVersion(ModulePath(nullptr));
    if (own.empty())
        return Fail("this program's version resource cannot be read (error " + std::to_string(GetLastError()) + ")");
    Say("kvbreg " + own);
    // The tool imports the DLL: the one loaded is the one its calls reach.
    std::string dll = ModulePath(GetModuleHandleA("kvbreg32.dll"));
    std::string dllVersion = dll.empty() ? "" : FileVersion(dll);
    Say("kvbreg32.dll " + (dllVersion.empty() ? std::string("of unknown version") : dllVersion) +
        (dll.empty() ? "" : " (" + dll + ")"));
    return kExitOk;
}

} // namespace kvbreg
