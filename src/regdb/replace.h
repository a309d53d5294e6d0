// Replacing the whole file without ever leaving a damaged one: the new contents are
// written beside "AUTOLNCH.REG" and moved over it in one step, so that a process that
// dies part-way leaves the old file or the new one, never a mixture. The file replaced
// is kept as the spare that the next replace builds into. Used with the database lock
// held.
#pragma once
#include <windows.h>

namespace kvb {

// "AUTOLNCH.NEW" beside the file, open for reading and writing: the spare the last
// replace kept, or a new, empty file. INVALID_HANDLE_VALUE when nothing can be opened or
// created there.
HANDLE CreateAsideFile();

// Closes the aside file and, when it was built whole, moves it over "AUTOLNCH.REG",
// keeping the replaced file as the next spare. False, with the aside file gone and the
// old file untouched, when it was not built or the replace keeps being refused.
bool ReplaceWithAside(HANDLE aside, bool built);

} // namespace kvb
