// SPDX-License-Identifier: MIT
// What became of a press this tool made, as the press's own entry in the press log says:
// the library writes one entry for every call of LaunchApplication and LaunchExe, and
// nothing else tells what the call did.
#pragma once
#include "press_log.h"

namespace kvbreg {

// Taken just before the call, without a look at the log (whose lock may be held, and a
// press must not wait for it): the time, which the entry's own time cannot precede.
struct PressMark {
    FILETIME before = {};
};
PressMark MarkPress();

// The newest entry that this process wrote for the call made after `mark`, with that
// call and argument; false when there is none (the log could not be written or read).
bool FindOwnEntry(const PressLogView& log, const PressMark& mark, kvb::PressCall call, const std::string& argument,
                  kvb::PressLogEntry& out);

// Says what the entry tells, on stdout for a press that reached its application and on
// stderr for one that did not, and gives the exit code. `name` is the application the
// tool found before the press.
int ReportPress(const kvb::PressLogEntry& e, const std::string& name);

} // namespace kvbreg
