// Whether this test program runs in the still-image era, by the same rule the library uses.
#pragma once
#include <windows.h>

inline bool TestRunsInStillImageEra()
{
    OSVERSIONINFOA v = {};
    v.dwOSVersionInfoSize = sizeof v;
    GetVersionExA(&v);
    return v.dwMajorVersion > 4 || (v.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS && v.dwMinorVersion > 9);
}
