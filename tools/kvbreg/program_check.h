// SPDX-License-Identifier: MIT
// For "kvbreg check" of the live database: the registrations a press would unregister
// because their program cannot be started, found without pressing, and in the
// still-image era those the service's launch list does not hold as they are.
#pragma once
#include "snapshot.h"
#include <string>
#include <vector>

namespace kvbreg {

// A record whose program is not there is a problem; while its window lives a press tells
// that window and starts nothing, so it is a note until the application exits.
void AddProgramProblems(const DbSnapshot& db, std::vector<std::string>& problems, std::vector<std::string>& notes);

} // namespace kvbreg
