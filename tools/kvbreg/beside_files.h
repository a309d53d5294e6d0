// SPDX-License-Identifier: MIT
// The files the library leaves beside the live database: the asides a call builds and
// moves into place ("AUTOLNCH.<process>-<number>"), which a killed call leaves behind.
#pragma once
#include "snapshot.h"
#include <string>
#include <vector>

namespace kvbreg {

// One line each, naming the file, its size and what it is; none when nothing is there.
std::vector<std::string> FilesBesideDb(const DbSnapshot& live);

} // namespace kvbreg
