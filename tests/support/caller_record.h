// SPDX-License-Identifier: MIT
// A caller's record, built from zero as the registration calls build it, for the tests that
// link the library's code (regdb/layout.h is its own).
#pragma once
#include "regdb/layout.h"
#include <windows.h>

namespace kt {

inline kvb::RegistryRecord CallerRecord(const char* name, const char* path, DWORD wnd = 0, DWORD newFlag = 0,
                                        DWORD reserved = 0)
{
    kvb::RegistryRecord r = {};
    lstrcpynA(r.AppName, name, sizeof r.AppName);
    lstrcpynA(r.AppPath, path, sizeof r.AppPath);
    r.AppWnd = wnd;
    r.Reserved = reserved;
    r.NewFlag = newFlag;
    return r;
}

} // namespace kt
