// SPDX-License-Identifier: MIT
#include "presslog/loglock.h"

namespace kvb {
namespace {

// Opened on first use and kept, as the database lock is: a press pays for the log once.
KeptMachineMutex g_logLock(kPressLogLockName, kPressLogLockLocalName);

} // namespace

PressLogLock::PressLogLock() : hold_(g_logLock.Get(), kPressLogLockWaitMs) {}

PressLogLock::PressLogLock(MutexHold& before) : hold_(before, g_logLock.Get(), 0) {}

void ClosePressLogLock()
{
    g_logLock.Close();
}

} // namespace kvb
