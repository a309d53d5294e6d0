// SPDX-License-Identifier: MIT
#pragma once
#include <windows.h>

namespace kvb {

// The running system has the operating system's still-image event service: a major
// version above 4, or the Windows 9x family from minor version 10 on. Inline, so that the
// benchmark decides with the library's own rule.
inline bool IsStillImageEra()
{
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof version;
    static_assert(sizeof version == 148, "the classic version structure");
    if (!GetVersionExA(&version))
        return false;
    return version.dwMajorVersion > 4 ||
           (version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS && version.dwMinorVersion > 9);
}

} // namespace kvb
