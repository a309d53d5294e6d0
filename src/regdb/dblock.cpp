#include "regdb/dblock.h"

namespace kvb {
namespace {

// This process's handle of the lock, opened on first use and kept until the library
// unloads: opening it for every call would cost as much as the small calls themselves.
HANDLE volatile g_lock;

HANDLE LockHandle()
{
    if (!g_lock) {
        HANDLE opened = CreateMutexA(nullptr, FALSE, kRegDbLockName);
        if (opened && InterlockedCompareExchangePointer(reinterpret_cast<PVOID volatile*>(&g_lock), opened,
                                                        nullptr) != nullptr)
            CloseHandle(opened);   // another thread of this process was first
    }
    return g_lock;
}

} // namespace

RegDbLock::RegDbLock() : mutex_(LockHandle()), owned_(false)
{
    if (!mutex_)
        return;
    DWORD wait = WaitForSingleObject(mutex_, kRegDbLockWaitMs);
    // WAIT_ABANDONED: the last holder died inside its sequence. Every write it made is a
    // whole record or block, and the ones it did not make are simply missing, so the
    // file is usable as it stands and the lock is ours.
    owned_ = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
}

RegDbLock::~RegDbLock()
{
    if (owned_)
        ReleaseMutex(mutex_);
}

void CloseRegDbLock()
{
    HANDLE h = InterlockedExchangePointer(reinterpret_cast<PVOID volatile*>(&g_lock), nullptr);
    if (h)
        CloseHandle(h);
}

} // namespace kvb
