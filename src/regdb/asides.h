// SPDX-License-Identifier: MIT
// The files a call builds beside the database before it moves them into place:
// "AUTOLNCH.<process>-<number>", eight hex digits each, made new for every build. A call
// killed part-way leaves its aside behind; the next creation or removal, under the lock,
// deletes those of processes that no longer run.
#pragma once
#include "regdb/dblock.h"

namespace kvb {

constexpr int kAsideHexDigits = 8;
constexpr int kAsideSuffixChars = 2 * kAsideHexDigits + 1;           // "<process>-<number>"
constexpr int kAsideNameSize = sizeof "AUTOLNCH." - 1 + kAsideSuffixChars + 1;

// The aside name of that process and number, without its folder.
void AsideName(DWORD process, DWORD number, char (&name)[kAsideNameSize]);

// Makes a new, empty aside file for reading and writing (and for its rename and DACL),
// never through a name that is there already; its path goes into `path`.
// INVALID_HANDLE_VALUE when none can be made.
HANDLE CreateAside(char (&path)[MAX_PATH]);

// Deletes the aside at `path`; one refused for its read-only attribute (an aside takes
// the database's before its move) has the attribute cleared and is deleted again. A
// second name of it elsewhere keeps the file, with only its attributes changed: that
// name's maker could write the database anyway, and only administrators make names in
// the Windows directory.
bool DeleteAside(const char* path);

// Whether `fileName` (a name without its folder) is an aside's, and of which process.
bool IsAsideName(const char* fileName, DWORD* processId);

// Whether a process of that id runs now: one that cannot be opened for want of rights
// runs too.
bool ProcessRuns(DWORD processId);

// Deletes the asides beside the database whose process no longer runs, or is this one
// (whose calls build them only under the lock that is held here). Nothing else.
void DropStaleAsides(const RegDbLock& held);

} // namespace kvb
