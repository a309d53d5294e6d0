// SPDX-License-Identifier: MIT
// The removal of an application, shared by UnregisterLaunchApp and the launch dispatch,
// which removes an application whose program is gone within what is left of the press's
// own bound.
#pragma once
#include "regdb/dblock.h"

namespace kvb {

// Removes every record of the name from the file and, once none is left, its entry from
// the still-image launch list. FALSE for a null name, and when a record of the name may
// still be in the file (the lock not to be had by the deadline, or the file not to be
// written or read).
BOOL RemoveApplication(LPCSTR appName, const Deadline& deadline);

} // namespace kvb
