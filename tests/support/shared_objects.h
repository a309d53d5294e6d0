// SPDX-License-Identifier: MIT
// What the library shares with every process on the machine by name, written out once
// more on the test side, so that a renamed object in the library shows as a failure here.
#pragma once
#include <windows.h>

namespace kt {

constexpr char kLaunchEventName[] = "kvbwatchAppLaunched";      // manual reset: a press waits
constexpr char kDbLockName[] = "Global\\kvbwatchRegDBLock";      // the database's read-modify-write
constexpr char kPollLockName[] = "Global\\kvbwatchPollLock";     // a poll change and its broadcast
constexpr char kPressLogLockName[] = "Global\\kvbwatchPressLogLock";   // a change of the press log

// What taking one of the locks needs, and all that a lock's DACL grants Everyone.
constexpr DWORD kLockTakeRights = SYNCHRONIZE | MUTEX_MODIFY_STATE;

// A handle of the named lock that may take it, whoever made it and with whatever DACL;
// null when there is none to be had.
HANDLE OpenSharedLock(const char* name);
// Makes the named lock as a process of other rights leaves it: a DACL that lets Everyone
// take it and do nothing else. Null when the name is there already.
HANDLE CreateLockOfOtherRights(const char* name, BOOL owned);
// Whether the object's DACL lets Everyone take it.
bool EveryoneMayTake(HANDLE lock);

// Each call's stated bound for the database lock and the retries of its opens, as the
// header gives them: a setup program's calls, a running application's, a press's.
constexpr DWORD kSetupBoundMs = 10000;
constexpr DWORD kAppBoundMs = 5000;
constexpr DWORD kPressBoundMs = 2000;

// The message a registration returns and a running application is told a press with.
UINT ScannerButton();

// Whether a press waits in the launch event for the next application to register.
bool LaunchEventSignalled();
// Takes a waiting press away; false when there is no event (no library loaded anywhere).
bool ResetLaunchEvent();

} // namespace kt
