// Replacing the whole file without ever leaving a damaged one: the new contents are
// written beside "AUTOLNCH.REG" and moved over it in one step, so that a process that
// dies part-way leaves the old file or the new one, never a mixture. The file replaced
// is kept as the spare that the next replace builds into. Used with the database lock
// held.
#pragma once
#include <windows.h>

namespace kvb {

// How many names (hard links) the open file has; 0 when that cannot be told.
DWORD FileNameCount(HANDLE file);

// "AUTOLNCH.NEW" beside the file, open for reading and writing: the spare the last
// replace kept, or a new, empty file. INVALID_HANDLE_VALUE when nothing can be opened or
// created there.
HANDLE CreateAsideFile();

// Flushes and closes the aside file and, when it was built whole, gives it the
// attributes and DACL of "AUTOLNCH.REG" and moves it over that, keeping the replaced
// file as the next spare. False, with the aside file gone and the old file untouched,
// when it was not built or the replace keeps being refused.
bool ReplaceWithAside(HANDLE aside, bool built);

// Drops "AUTOLNCH.OLD", the second name of the file that a replace gives it for a
// moment, when a process that died or found the file held open left it behind; false
// when there was none or it is still held open. Called before the file is opened.
bool DropLeftSecondName();

} // namespace kvb
