// SPDX-License-Identifier: MIT
#include "support/era.h"
#include "support/files.h"
#include <gtest/gtest.h>
#include <windows.h>

namespace kt {

namespace {

// Reads the Windows version that Wine's registry settings give this program and sorts it into
// before or within the still-image era. The program's own key is asked first and the general key
// only when that yields an empty string, which is also what a missing key or a non-string value
// gives.
std::string VersionValue(const std::string& key)
{
    HKEY k = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS)
        return "";
    char value[64] = {};
    // One byte is held back so the zeroed buffer still ends in NUL when the stored string has
    // none.
    DWORD size = sizeof value - 1;
    DWORD type = 0;
    LONG rc = RegQueryValueExA(k, "Version", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(k);
    return rc == ERROR_SUCCESS && type == REG_SZ ? std::string(value) : std::string();
}

} // namespace

std::string StatedWindowsVersion()
{
    const std::string exe = ExePath();
    const std::string version = VersionValue("Software\\Wine\\AppDefaults\\" + exe.substr(exe.find_last_of('\\') + 1));
    return version.empty() ? VersionValue("Software\\Wine") : version;
}

bool TestRunsInStillImageEra()
{
    const std::string version = StatedWindowsVersion();
    for (const char* before : {"win20", "win30", "win31", "win95", "nt351", "nt40"})
        if (version == before)
            return false;
    for (const char* in : {"win98", "winme", "win2k", "winxp", "winxp64", "win2003", "vista", "win2008", "win7",
                           "win2008r2", "win8", "win81", "win10"})
        if (version == in)
            return true;
    // An empty or unlisted version fails the test here, yet the caller still gets an answer and
    // runs on.
    ADD_FAILURE() << "no Windows version known for this program (\"" << version
                  << "\"): the build states one for each test program and the prefix holds it";
    return true;
}

} // namespace kt
