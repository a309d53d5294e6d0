// Replacing the whole file without ever leaving a damaged one: the new contents are
// written beside "AUTOLNCH.REG" and moved over it in one step, so that a process that
// dies part-way leaves the old file or the new one, never a mixture. Used with the
// database lock held.
#pragma once
#include <windows.h>

namespace kvb {

// A new, empty "AUTOLNCH.NEW" beside the file, open for reading and writing;
// INVALID_HANDLE_VALUE when nothing can be created there.
HANDLE CreateAsideFile();

// Flushes and closes the aside file and, when it was built whole, gives it the
// attributes and DACL of "AUTOLNCH.REG" and moves it over that.
// False, with the aside file gone and the old file untouched, when it was not built or
// the replace keeps being refused.
bool ReplaceWithAside(HANDLE aside, bool built);

} // namespace kvb
