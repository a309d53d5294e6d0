// Where the press log lives: beside the database, "AUTOLNCH.LOG" in the Windows directory.
#pragma once
#include <cstddef>

namespace kvb {

// The database's path with its extension changed: the same directory, the same length.
// False, with out left empty, when the path does not end in the database's name or
// does not fit.
bool LogPathFromRegPath(const char* regPath, char* out, size_t outSize);

// The log's path, or null when the Windows directory gives no usable one.
const char* PressLogPath();

// Where a new log is built before it is moved over the log's name: "AUTOLNCH.LNW" beside
// it. False, with out left empty, when there is no log path.
bool PressLogAsidePath(char* out, size_t outSize);

} // namespace kvb
