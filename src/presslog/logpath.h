// SPDX-License-Identifier: MIT
// Where the press log lives: beside the database, "AUTOLNCH.LOG" in the Windows directory.
#pragma once
#include <cstddef>

namespace kvb {

// The log's path, or null when the Windows directory gives no usable one.
const char* PressLogPath();

// Where a new log is built before it is moved over the log's name: "AUTOLNCH.LNW" beside
// it. False, with out left empty, when there is no database path or it does not fit.
bool PressLogAsidePath(char* out, size_t outSize);

} // namespace kvb
