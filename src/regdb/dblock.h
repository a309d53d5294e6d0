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

class RegDbLock {
public:
    RegDbLock();
    ~RegDbLock();
    RegDbLock(const RegDbLock&) = delete;
    RegDbLock& operator=(const RegDbLock&) = delete;
    bool owned() const { return owned_; }
private:
    HANDLE mutex_;
    bool owned_;
};

// Closes this process's handle of the lock; the library calls it when it unloads.
void CloseRegDbLock();

// Opens, or creates, a machine-wide named mutex that every user may take (SYNCHRONIZE
// and MUTEX_MODIFY_STATE for Everyone): globalName where the system has a global
// namespace, localName where it has none. Null when neither can be had.
HANDLE OpenMachineMutex(const char* globalName, const char* localName);

} // namespace kvb
