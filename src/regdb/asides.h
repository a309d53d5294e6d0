// SPDX-License-Identifier: MIT
// The files a call builds beside the database before it moves them into place:
// "AUTOLNCH.<process>-<number>", eight hex digits each, made new for every build. A call
// killed part-way leaves its aside behind; the next creation or removal, under the lock,
// deletes those of processes that no longer run.
#pragma once
#include "regdb/dblock.h"

namespace kvb {

// Makes a new, empty aside file for reading and writing (and for its rename and DACL),
// never through a name that is there already; its path goes into `path`.
// INVALID_HANDLE_VALUE when none can be made.
HANDLE CreateAside(char (&path)[MAX_PATH]);

// Whether `fileName` (a name without its folder) is an aside's, and of which process.
bool IsAsideName(const char* fileName, DWORD* processId);

// Whether a process of that id runs now: one that cannot be opened for want of rights
// runs too.
bool ProcessRuns(DWORD processId);

// Deletes the asides beside the database whose process no longer runs, or is this one
// (whose calls build them only under the lock that is held here), and the two
// spares ("AUTOLNCH.NEW", "AUTOLNCH.OLD") that an earlier version of the library kept
// between removals, which hold records removed since. Nothing else.
void DropStaleAsides(const RegDbLock& held);

} // namespace kvb
