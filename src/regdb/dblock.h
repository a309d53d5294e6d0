// SPDX-License-Identifier: MIT
// The database lock: a named mutex that every process of the library shares, held
// around each read-modify-write of the file so that two processes never interleave
// one. It is never held across a broadcast, a sleep, WinExec or the still-image service.
// A call that changes the file writes only while it owns the lock; a call that cannot
// have it within its bound stores nothing.
#pragma once
#include "common/machine_mutex.h"
#include <windows.h>

namespace kvb {

// One lock for every process on the machine, in every session and at every level of
// rights; the plain name only where the system has no global namespace.
constexpr char kRegDbLockName[] = "Global\\kvbwatchRegDBLock";
constexpr char kRegDbLockLocalName[] = "kvbwatchRegDBLock";

// The bound of a whole call: the wait for the lock and every retry of an open that
// another program's sharing refuses, together. A removal of 65,000 records holds the
// lock about 50 ms (measured only under Wine), so a queue of a hundred callers is served
// in about 5 s.
// A setup program's calls (InstallLaunchApp, UnregisterLaunchApp, UpdateButtonSupport)
// may wait the longest; a running application's (RegisterLaunchApp, SetPollingState,
// PushLaunchPending) half as long; a press waits for its stores the least, and goes
// on without them.
constexpr DWORD kSetupCallBoundMs = 10000;
constexpr DWORD kAppCallBoundMs = 5000;
constexpr DWORD kPressCallBoundMs = 2000;
// A read that takes no lock retries an open refused by sharing for this long.
constexpr DWORD kReadCallBoundMs = 2000;

// The moment a call's bound runs out, from the moment it was made.
class Deadline {
public:
    explicit Deadline(DWORD boundMs) : start_(GetTickCount()), boundMs_(boundMs) {}
    // What is left of the bound; 0 once it has passed.
    DWORD LeftMs() const
    {
        DWORD spent = GetTickCount() - start_;
        return spent < boundMs_ ? boundMs_ - spent : 0;
    }
private:
    DWORD start_;
    DWORD boundMs_;
};

// The last holder that died inside its sequence wrote each record or block whole, and
// the ones it did not write are simply missing, so the file is usable as it stands.
class RegDbLock {
public:
    // Waits until the deadline at most.
    explicit RegDbLock(const Deadline& deadline);
    bool owned() const { return hold_.owned(); }
    const Deadline& deadline() const { return deadline_; }
    // The hold itself, for a lock taken as this one is let go (see MutexHold); this one
    // is not owned after that.
    MutexHold& hold() { return hold_; }
private:
    Deadline deadline_;
    MutexHold hold_;
};

// Whether this process can have the lock at all: its handle opens (or was kept open). A
// change refused while it cannot was refused for want of it, as a RegDbLock is never owned.
bool RegDbLockOpens();

// Closes this process's handle of the lock; the library calls it when it unloads.
void CloseRegDbLock();

} // namespace kvb
