// For "kvbreg check" of the live database: the registrations a press would unregister
// because their program cannot be started, found without pressing.
#pragma once
#include "snapshot.h"
#include <string>
#include <vector>

namespace kvbreg {

void AddProgramProblems(const DbSnapshot& db, std::vector<std::string>& problems);

} // namespace kvbreg
