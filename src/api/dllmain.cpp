// SPDX-License-Identifier: MIT
#include "common/ownfile.h"
#include "launch/handover.h"
#include "launch/starting_copy.h"
#include "presslog/loglock.h"
#include "regdb/dblock.h"
#include "regdb/reglist.h"

// No DisableThreadLibraryCalls: with the C++ runtime linked in statically, its
// per-thread data needs the thread notifications.
extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID)
{
    if (!module)
        return FALSE;
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        kvb::OpenHandover();
        kvb::OpenStartingCopy();
        break;
    case DLL_PROCESS_DETACH:
        kvb::CloseHandover();
        kvb::CloseStartingCopy();
        kvb::CloseRegDbLock();
        kvb::ClosePressLogLock();
        kvb::FreeKeptWindow();
        kvb::CloseKeptFolder();
        break;
    default:
        break;
    }
    return TRUE;
}
