// Whether a test program runs in the still-image era (the 9x family from Windows 98 on,
// the NT family from Windows 2000 on: the service is there), told two ways.
#pragma once
#include "support/files.h"
#include <windows.h>
#include <string>

namespace kt {

// By the Windows version this process is shown, with the rule the library applies.
inline bool TestRunsInStillImageEra()
{
    OSVERSIONINFOA v = {};
    v.dwOSVersionInfoSize = sizeof v;
    GetVersionExA(&v);
    return v.dwMajorVersion > 4 || (v.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS && v.dwMinorVersion > 9);
}

// By the version the program's file name asks of the prefix (NAME_win98.exe ...), not by
// the library's rule, so that a slip in the rule shows: copies without a version run as
// the prefix's own, recent Windows.
inline bool EraByName()
{
    const std::string exe = ExePath();
    for (const char* old : {"_win95.exe", "_nt40.exe"}) {
        const std::string suffix = old;
        if (exe.size() > suffix.size() && exe.compare(exe.size() - suffix.size(), suffix.size(), suffix) == 0)
            return false;
    }
    return true;
}

} // namespace kt
