// SPDX-License-Identifier: MIT
#include "presslog/loglock.h"

namespace kvb {
namespace {

// Opened on first use and kept, as the database lock is: a press pays for the log once.
HANDLE volatile g_logLock;

HANDLE LockHandle()
{
    if (!g_logLock) {
        HANDLE opened = OpenMachineMutex(kPressLogLockName, kPressLogLockLocalName);
        if (opened && InterlockedCompareExchangePointer(reinterpret_cast<PVOID volatile*>(&g_logLock), opened,
                                                        nullptr) != nullptr)
            CloseHandle(opened);   // another thread of this process was first
    }
    return g_logLock;
}

} // namespace

PressLogLock::PressLogLock() : hold_(LockHandle(), kPressLogLockWaitMs) {}

void ClosePressLogLock()
{
    HANDLE h = InterlockedExchangePointer(reinterpret_cast<PVOID volatile*>(&g_logLock), nullptr);
    if (h)
        CloseHandle(h);
}

} // namespace kvb
