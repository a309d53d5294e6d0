// SPDX-License-Identifier: MIT
#include "regdb/dblock.h"

namespace kvb {
namespace {

KeptMachineMutex g_lock(kRegDbLockName, kRegDbLockLocalName);

} // namespace

RegDbLock::RegDbLock(const Deadline& deadline) : deadline_(deadline), hold_(g_lock.Get(), deadline.LeftMs())
{
    // A lock that cannot be had at all, or a wait the system failed, has been told already.
    if (hold_.timedOut())
        OutputDebugStringA("kvbreg32: the database lock stayed held past the call's bound; nothing is stored\n");
}

bool RegDbLockOpens()
{
    return g_lock.Get() != nullptr;
}

void CloseRegDbLock()
{
    g_lock.Close();
}

} // namespace kvb
