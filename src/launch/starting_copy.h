// SPDX-License-Identifier: MIT
// A copy of an application that a press has started and that has not yet taken its press:
// while it starts, further presses for it wait for it instead of starting more copies.
// The copy is "starting" while the file's pending launch is for its command line and the
// named, manual-reset waitable timer "kvbwatchAppStarting", set when the start is made, is
// not yet due. A copy takes its press with PushLaunchPending, after it has dropped the
// registration's own messages: a press posted to it from then on is one it counts.
// The press that starts the copy holds the named mutex "kvbwatchAppStartingCall" from
// the moment it marks the start until WinExec has returned: a press that finds it
// abandoned knows that the starting press died before the copy was started, and that no
// copy is coming.
#pragma once
#include "regdb/dblock.h"
#include "regdb/layout.h"

namespace kvb {

// How long a start counts as one in progress. Under Wine, on a quiet machine, a scanning
// application that starts at once has been started, registered and has taken its press
// 75 to 150 ms after the press that started it, one that takes half a second to start
// within 0.6 s; a loaded machine or a cold start take several times that. The bound is
// also what a press waits, at most, for a copy that never takes its press (a program that
// does not call PushLaunchPending): past it the press goes on as if there were no copy,
// and tells the copy's window or starts the program.
constexpr DWORD kStartingBoundMs = 5000;

// This process's handle of the timer, from DllMain, as the launch event's. Without it no
// press waits: every press that finds no window starts the command line.
void OpenStartingCopy();
void CloseStartingCopy();

// Under the database lock, as the pending launch is stored: a copy is being started.
void MarkStarting(const RegDbLock& held);
// WinExec has returned; `started` when it started the copy. Lets go of the mutex.
void EndStartCall(bool started);

// Whether the file's Preferences, read under the lock, say that a copy of this record is
// starting within the bound.
bool CopyIsStarting(const Preferences& prefs, const RegistryRecord& record);

// Waits, outside every lock, until the starting copy of this command line has taken its
// press (the pending launch is gone or is another's), the bound is past, or `boundMs`.
// True when the copy took its press.
bool WaitForStartingCopy(const char* appPath, DWORD boundMs);

} // namespace kvb
