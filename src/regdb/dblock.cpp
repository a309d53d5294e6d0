#include "regdb/dblock.h"

namespace kvb {

RegDbLock::RegDbLock()
    : mutex_(CreateMutexA(nullptr, FALSE, kRegDbLockName)), owned_(false)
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
    if (mutex_)
        CloseHandle(mutex_);
}

} // namespace kvb
