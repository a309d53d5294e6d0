// SPDX-License-Identifier: MIT
// What of a press log can be trusted: the header as a whole, then each entry on its own.
// Shared by the library, which writes the log, and the tool, which reads it.
#pragma once
#include "presslog/layout.h"

namespace kvb {

// FNV-1a over the bytes: cheap, and enough to tell a whole entry from a torn or foreign one.
DWORD LogChecksum(const void* bytes, DWORD size);

void NewLogHeader(PressLogHeader& header);
// Sets the checksum fields from the rest.
void SealLogHeader(PressLogHeader& header);
void SealLogEntry(PressLogEntry& entry);

enum class LogState {
    Usable,
    WrongLength,   // cut short, or longer than a log is
    Foreign,       // not a press log at all
    Damaged,       // a press log whose header does not hold together
    Newer,         // a press log of a later version than this one writes: left as it is
};

// The header as read (headerBytes of it could be read) from a file of fileSize bytes.
LogState CheckLogHeader(const PressLogHeader& header, DWORD headerBytes, ULONGLONG fileSize);

// A written entry that is whole and lies where its number puts it, among the 64 numbers
// up to the header's next one. Everything else in a slot is ignored.
bool LogEntryUsable(const PressLogEntry& entry, DWORD slot, DWORD nextNumber);

} // namespace kvb
