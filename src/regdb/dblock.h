// SPDX-License-Identifier: MIT
// The database lock: a named mutex that every process of the library shares, held
// around each read-modify-write of the file so that two processes never interleave
// one. It is never held across a broadcast, a sleep, WinExec or the still-image service.
// A call that changes the file writes only while it owns the lock; a call that cannot
// have it within its bound stores nothing.
#pragma once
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

// Holds a mutex for one scope, waiting for it at most waitMs; a null mutex is never
// owned, and a wait the system fails leaves a debugger line with its error.
// WAIT_ABANDONED (the last holder died holding it) makes it ours: each lock says
// why what that holder left behind is usable.
class MutexHold {
public:
    MutexHold(HANDLE mutex, DWORD waitMs);
    ~MutexHold();
    MutexHold(const MutexHold&) = delete;
    MutexHold& operator=(const MutexHold&) = delete;
    bool owned() const { return owned_; }
    // Another holder kept it for the whole wait.
    bool timedOut() const { return timedOut_; }
private:
    HANDLE mutex_;
    bool owned_;
    bool timedOut_;
};

// The last holder that died inside its sequence wrote each record or block whole, and
// the ones it did not write are simply missing, so the file is usable as it stands.
class RegDbLock {
public:
    // Waits until the deadline at most.
    explicit RegDbLock(const Deadline& deadline);
    bool owned() const { return hold_.owned(); }
    const Deadline& deadline() const { return deadline_; }
private:
    Deadline deadline_;
    MutexHold hold_;
};

// Closes this process's handle of the lock; the library calls it when it unloads.
void CloseRegDbLock();

// Opens, or creates, a machine-wide named mutex that every user may take (SYNCHRONIZE
// and MUTEX_MODIFY_STATE for Everyone): globalName where the system has a global
// namespace, localName only where it has none. Null when the lock cannot be had (the
// global name taken by another kind of object among the causes); then a call that would
// write under it stores nothing, and the caller asks again at its next call.
HANDLE OpenMachineMutex(const char* globalName, const char* localName);

} // namespace kvb
