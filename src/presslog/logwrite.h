// SPDX-License-Identifier: MIT
// Writing the press log. Every operation takes the log's own lock for its whole change;
// none reports more than whether it wrote, and a log that cannot be used leaves one
// debugger line and nothing else. An existing log is written only as itself, never
// through a link; a new one is only ever moved into place whole.
#pragma once
#include "presslog/layout.h"
#include "presslog/loglock.h"

namespace kvb {

// Writes the entry as the next of the ring: a missing log is made; a damaged or foreign
// one, or a name that is a link or another file's second name, is replaced by a new log,
// built beside it and moved over the name; a log of a later version is left as it is,
// and so is one that cannot be opened or read. Fills in Number and Checksum; returns the
// number, or 0 when nothing was written.
DWORD AppendPressEntry(PressLogEntry& entry);
// The same under the log's lock the caller holds (or failed to have: then nothing is written).
DWORD AppendPressEntry(PressLogEntry& entry, const PressLogLock& held);

// Writes the entry again over the one of its number, which AppendPressEntry gave it, when
// the log still holds that entry; false otherwise (the log was replaced or has wrapped
// since), and nothing is written.
bool RewritePressEntry(PressLogEntry& entry);

// Makes the log, new and empty, when there is none, as the first press would; a log
// that is there, in whatever state, is left alone. True when it was made.
bool CreatePressLog();

} // namespace kvb
