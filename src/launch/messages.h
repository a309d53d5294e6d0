// SPDX-License-Identifier: MIT
// The registered window messages the library sends. A message's number stays the same for
// as long as the window station lives, and a process lives in one, so each is asked for
// once per process: asking costs a trip to the system's atom table (a system call on
// Windows, a round trip to its server under Wine).
#pragma once
#include <windows.h>

namespace kvb {

UINT ScannerButtonMessage();   // "ScannerButton"
UINT NewRegistryMessage();     // "NewRegistry"
UINT ButtonPollMessage();      // the polling switch

} // namespace kvb
