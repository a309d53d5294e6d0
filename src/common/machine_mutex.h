// SPDX-License-Identifier: MIT
// The machine-wide named mutexes that every process of the library shares (the database's,
// the press log's, the polling switch's): how one is opened, and how it is held.
#pragma once
#include <windows.h>

namespace kvb {

// Opens, or creates, a machine-wide named mutex that every user may take (SYNCHRONIZE
// and MUTEX_MODIFY_STATE for Everyone): globalName where the system has a global
// namespace, localName only where it has none. Null when the lock cannot be had (the
// global name taken by another kind of object among the causes); then a call that would
// write under it stores nothing, and the caller asks again at its next call.
HANDLE OpenMachineMutex(const char* globalName, const char* localName);

// A machine-wide mutex whose handle a process keeps: opened at its first use and kept
// until Close (when the library unloads), since opening it for every call would cost as
// much as the small calls themselves (measured only under Wine, where an open is a round
// trip to its server; on Windows it is one system call). A use that found no lock keeps
// nothing, and the next one asks again.
class KeptMachineMutex {
public:
    KeptMachineMutex(const char* globalName, const char* localName)
        : globalName_(globalName), localName_(localName), h_(nullptr)
    {
    }
    KeptMachineMutex(const KeptMachineMutex&) = delete;
    KeptMachineMutex& operator=(const KeptMachineMutex&) = delete;
    // The handle, opened now if this process has none yet; null when there is no lock.
    HANDLE Get();
    void Close();
private:
    const char* globalName_;
    const char* localName_;
    HANDLE volatile h_;
};

// Holds a mutex for one scope, waiting for it at most waitMs; a null mutex is never
// owned, and a wait the system fails leaves a debugger line with its error.
// WAIT_ABANDONED (the last holder died holding it) makes it ours: each lock says
// why what that holder left behind is usable.
class MutexHold {
public:
    MutexHold(HANDLE mutex, DWORD waitMs);
    // Lets `before` go and waits for `mutex`, in one call of the system where it has one
    // (SignalObjectAndWait): under Wine each is a round trip to its server, and a press
    // makes both. `before` is not owned afterwards, whatever became of the wait.
    MutexHold(MutexHold& before, HANDLE mutex, DWORD waitMs);
    ~MutexHold();
    MutexHold(const MutexHold&) = delete;
    MutexHold& operator=(const MutexHold&) = delete;
    bool owned() const { return owned_; }
    // Another holder kept it for the whole wait.
    bool timedOut() const { return timedOut_; }
private:
    void TakeWaitResult(DWORD wait);
    HANDLE mutex_;
    bool owned_;
    bool timedOut_;
};

} // namespace kvb
