// The database lock: a named mutex that every process of the library shares, held
// around each read-modify-write of the file so that two processes never interleave
// one. It is never held across a broadcast, a sleep, WinExec or the still-image service.
#pragma once
#include <windows.h>

namespace kvb {

// One lock for every process on the machine, in every session and at every level of
// rights; the plain name only where the system has no global namespace.
constexpr char kRegDbLockName[] = "Global\\kvbwatchRegDBLock";
constexpr char kRegDbLockLocalName[] = "kvbwatchRegDBLock";
// A holder that stops (hung, or suspended in a debugger) must not stop every other
// process: after this long a call goes on without the lock.
constexpr DWORD kRegDbLockWaitMs = 5000;

// Holds a mutex for one scope, waiting for it at most waitMs; a null mutex is never
// owned. WAIT_ABANDONED (the last holder died holding it) makes it ours: each lock says
// why what that holder left behind is usable.
class MutexHold {
public:
    MutexHold(HANDLE mutex, DWORD waitMs);
    ~MutexHold();
    MutexHold(const MutexHold&) = delete;
    MutexHold& operator=(const MutexHold&) = delete;
    bool owned() const { return owned_; }
private:
    HANDLE mutex_;
    bool owned_;
};

// The last holder that died inside its sequence wrote each record or block whole, and
// the ones it did not write are simply missing, so the file is usable as it stands.
class RegDbLock {
public:
    RegDbLock();
    bool owned() const { return hold_.owned(); }
private:
    MutexHold hold_;
};

// Closes this process's handle of the lock; the library calls it when it unloads.
void CloseRegDbLock();

// Opens, or creates, a machine-wide named mutex that every user may take (SYNCHRONIZE
// and MUTEX_MODIFY_STATE for Everyone): globalName where the system has a global
// namespace, localName where it has none. Null when neither can be had.
HANDLE OpenMachineMutex(const char* globalName, const char* localName);

} // namespace kvb
