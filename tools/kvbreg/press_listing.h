// SPDX-License-Identifier: MIT
// How the press log is shown: newest first, for people or as JSON for scripts.
#pragma once
#include "press_log.h"

namespace kvbreg {

// At most `limit` entries, newest first.
void PrintPressLog(const PressLogView& log, size_t limit);
void PrintPressLogJson(const PressLogView& log, size_t limit);

// Repeated failures: for each application whose newest presses all failed the same way,
// "the last 3 presses for \"Scan Desk\" found no record". One press is not yet a pattern.
std::vector<std::string> RepeatedFailures(const PressLogView& log);

} // namespace kvbreg
