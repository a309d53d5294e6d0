// SPDX-License-Identifier: MIT
// Finding the presses that reached one application: for the application that asks which
// press it is handling. Nothing is changed, nothing is made.
#pragma once
#include "presslog/layout.h"

namespace kvb {

// A further test of an entry, beside the name and the outcome.
using PressFilter = bool (*)(const PressLogEntry& entry, const void* context);

// The usable entry of lowest number above `after` whose RecordName is `recordName`
// (letter case of a to z aside) and whose outcome is Told or Started, and that `filter`
// (when given) accepts. An `after` that is not below the log's next number belongs to a
// log replaced since: then every entry of this log counts as after it. Read under the
// log's lock; false when there is none, or the log cannot be read.
bool FindPressAfter(const char* recordName, DWORD after, PressFilter filter, const void* context,
                    PressLogEntry& out);

} // namespace kvb
