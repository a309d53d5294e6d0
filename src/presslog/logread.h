// SPDX-License-Identifier: MIT
// Reading the press log whole, for the tool: nothing is changed, nothing is made.
#pragma once
#include "presslog/logcheck.h"

namespace kvb {

struct PressLogFile {
    DWORD error;          // 0 when the file was read; else why it could not be
    bool directory;       // a directory stands where the log belongs
    bool writable;        // it opens for writing, so presses can be logged
    ULONGLONG size;
    DWORD headerBytes;
    LogState state;       // of the header; Usable when the entries may be looked at
    PressLogHeader header;
    PressLogEntry slots[kLogSlots];   // as the file holds them; check each with LogEntryUsable
};

// Reads the log at `path` under the log's lock. out is filled whatever happens.
void ReadPressLog(const char* path, PressLogFile& out);

} // namespace kvb
