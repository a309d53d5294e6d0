// SPDX-License-Identifier: MIT
// The version the system reports to this program. RtlGetVersion answers with the true
// version on Windows (GetVersionEx answers a program without a manifest with Windows 8 from
// 8.1 on) and, under Wine, with the version Wine shows this program; Windows 9x has no
// RtlGetVersion, and GetVersionEx tells the truth there. Header-only: the test pack's
// runner, which links no library of the suite, asks the same way.
#pragma once
#include <windows.h>

namespace kt {

// False when neither call answers.
inline bool ReportedSystemVersion(OSVERSIONINFOEXW& info)
{
    info = {};
    info.dwOSVersionInfoSize = sizeof info;
    using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOEXW*);
    auto rtlGetVersion = reinterpret_cast<RtlGetVersionFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "RtlGetVersion")));
    if (rtlGetVersion && rtlGetVersion(&info) == 0)
        return true;
    OSVERSIONINFOA a = {};
    a.dwOSVersionInfoSize = sizeof a;
    if (!GetVersionExA(&a))
        return false;
    info.dwMajorVersion = a.dwMajorVersion;
    info.dwMinorVersion = a.dwMinorVersion;
    info.dwBuildNumber = a.dwBuildNumber & 0xFFFF;
    info.dwPlatformId = a.dwPlatformId;
    return true;
}

} // namespace kt
