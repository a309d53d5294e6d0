// SPDX-License-Identifier: MIT
// The update, run the ways it is meant to be run.
#pragma once
#include <windows.h>
#include <string>

namespace kt {

struct UpdateRun {
    bool finished = false;   // within the time allowed
    DWORD ms = 0;
};

// "rundll32.exe <the DLL's full path>,UpdateButtonSupport", in a rundll32 that sees
// Windows version `version` (Wine's name for it: nt40, winxp ...).
UpdateRun RunThroughRundll32(const std::string& version, DWORD timeoutMs = 30000);
// A call from this program with four zero arguments, made on a thread of its own so
// that a call that never returns fails the test instead of holding it.
UpdateRun RunDirect(DWORD timeoutMs = 30000);

} // namespace kt
