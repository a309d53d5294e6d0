// The problems a database file can have, found without changing it.
#pragma once
#include "snapshot.h"
#include <string>
#include <vector>

namespace kvbreg {

// One line per problem, in file order; empty for a sound file.
std::vector<std::string> FindProblems(const DbSnapshot& db);

} // namespace kvbreg
