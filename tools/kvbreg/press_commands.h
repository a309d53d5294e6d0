// SPDX-License-Identifier: MIT
// The checks that read the press log.
#pragma once
#include "commands.h"
#include <vector>

namespace kvbreg {

// For "kvbreg check" of the live database: a press log that presses cannot write or the
// tool cannot trust, and applications whose last presses all failed the same way.
void AddPressLogProblems(std::vector<std::string>& problems);

} // namespace kvbreg
