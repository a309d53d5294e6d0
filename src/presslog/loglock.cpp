#include "presslog/loglock.h"

namespace kvb {
namespace {

// Opened on first use and kept, as the database lock is: a press pays for the log once.
HANDLE volatile g_logLock;

HANDLE LockHandle()
{
    if (!g_logLock) {
        HANDLE opened = CreateMutexA(nullptr, FALSE, kPressLogLockName);
        if (opened && InterlockedCompareExchangePointer(reinterpret_cast<PVOID volatile*>(&g_logLock), opened,
                                                        nullptr) != nullptr)
            CloseHandle(opened);   // another thread of this process was first
    }
    return g_logLock;
}

} // namespace

PressLogLock::PressLogLock() : mutex_(LockHandle()), owned_(false)
{
    if (!mutex_)
        return;
    DWORD wait = WaitForSingleObject(mutex_, kPressLogLockWaitMs);
    // WAIT_ABANDONED: the last writer died part-way. Its entry is whole or fails its
    // checksum, and a header it did not finish makes the next writer start afresh.
    owned_ = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
}

PressLogLock::~PressLogLock()
{
    if (owned_)
        ReleaseMutex(mutex_);
}

void ClosePressLogLock()
{
    HANDLE h = InterlockedExchangePointer(reinterpret_cast<PVOID volatile*>(&g_logLock), nullptr);
    if (h)
        CloseHandle(h);
}

} // namespace kvb
