// SPDX-License-Identifier: MIT
#include "support/era.h"
#include "support/files.h"
#include "support/system_version.h"
#include <gtest/gtest.h>
#include <windows.h>

namespace kt {

namespace {

bool VersionValue(const std::string& key, std::string& out)
{
    HKEY k = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS)
        return false;
    char value[64] = {};
    DWORD size = sizeof value - 1;
    DWORD type = 0;
    LONG rc = RegQueryValueExA(k, "Version", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(k);
    if (rc != ERROR_SUCCESS || type != REG_SZ)
        return false;
    out = value;
    return true;
}

// The version the system reports to this program, by Wine's name for it.
std::string SystemWindowsVersion()
{
    OSVERSIONINFOEXW info;
    if (!ReportedSystemVersion(info))
        return "";
    const DWORD v = info.dwMajorVersion * 100 + info.dwMinorVersion;
    if (info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS)
        return v < 410 ? "win95" : v < 490 ? "win98" : "winme";
    if (info.dwPlatformId != VER_PLATFORM_WIN32_NT)
        return "";
    struct Named { DWORD version; const char* name; };
    static const Named nt[] = {{351, "nt351"}, {400, "nt40"}, {500, "win2k"}, {501, "winxp"}, {502, "win2003"},
                               {600, "vista"}, {601, "win7"}, {602, "win8"}, {603, "win81"}};
    for (const Named& n : nt)
        if (v == n.version)
            return n.name;
    if (info.dwMajorVersion == 10)
        return (info.dwBuildNumber & 0xFFFF) >= 22000 ? "win11" : "win10";
    return "";
}

} // namespace

std::string StatedWindowsVersion()
{
    // Only the suite's own prefix holds a default version; there each program's version is
    // the one the build stated for it. Anywhere else (Windows, or a prefix made without the
    // suite, as the test pack's) the system is asked.
    std::string fallback;
    if (!VersionValue("Software\\Wine", fallback))
        return SystemWindowsVersion();
    const std::string exe = ExePath();
    std::string version;
    return VersionValue("Software\\Wine\\AppDefaults\\" + exe.substr(exe.find_last_of('\\') + 1), version)
               ? version
               : fallback;
}

bool TestRunsInStillImageEra()
{
    const std::string version = StatedWindowsVersion();
    for (const char* before : {"win20", "win30", "win31", "win95", "nt351", "nt40"})
        if (version == before)
            return false;
    for (const char* in : {"win98", "winme", "win2k", "winxp", "winxp64", "win2003", "vista", "win2008", "win7",
                           "win2008r2", "win8", "win81", "win10", "win11"})
        if (version == in)
            return true;
    ADD_FAILURE() << "no Windows version known for this program (\"" << version
                  << "\"): the build states one for each test program and the prefix holds it";
    return true;
}

} // namespace kt
