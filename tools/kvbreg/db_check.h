// SPDX-License-Identifier: MIT
// The problems a database file can have, found without changing it.
#pragma once
#include "snapshot.h"
#include <string>
#include <vector>

namespace kvbreg {

// One line per problem, in file order; empty for a sound file.
std::vector<std::string> FindProblems(const DbSnapshot& db);
// What is worth telling about a file without being a problem: whole records left past
// the count.
std::vector<std::string> FindNotes(const DbSnapshot& db);

} // namespace kvbreg
