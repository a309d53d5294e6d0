// SPDX-License-Identifier: MIT
#pragma once
#include <windows.h>

namespace kvb {

// What WinExec's result means for the registration. 32 and above is a start; 0, 8 and
// 10 are the system running short of memory or resources, which says nothing about the
// application; every other failure means its program or path is missing or unusable.
inline bool ExecStarted(UINT result) { return result >= 32; }
inline bool ExecFailureUnregisters(UINT result)
{
    return result < 32 && result != 0 && result != ERROR_NOT_ENOUGH_MEMORY && result != ERROR_BAD_ENVIRONMENT;
}

} // namespace kvb
