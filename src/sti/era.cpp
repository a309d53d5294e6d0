/*
 * Decides from the reported Windows version: 9x version 4.10 and 5.0 pass, NT 4.0 does not, and a
 * failed query means no.
 */
#include "sti/era.h"
#include <windows.h>

namespace kvb {

bool IsStillImageEra()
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
