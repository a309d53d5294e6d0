// SPDX-License-Identifier: MIT
// Positioned reads and writes of an open file of ours, the database's and the press
// log's alike. Each names its offset: no call depends on where an earlier one left the
// file position, so any step between two calls may move it. ReadHere alone reads on from
// where the position stands, for a caller that knows nothing moved it since its last read.
#pragma once
#include <windows.h>

namespace kvb {

// Moves the file position to `offset`; false when the system refuses.
bool SeekTo(HANDLE h, DWORD offset);

// Reads `size` bytes from `offset`, reading again after a short read, until the buffer is
// full or the file ends; `got` says how many came, and the rest of the buffer is left as
// it was. False when the seek or a read is refused (got: what came before).
bool ReadAt(HANDLE h, DWORD offset, void* buffer, DWORD size, DWORD& got);

// ReadAt from the current file position.
bool ReadHere(HANDLE h, void* buffer, DWORD size, DWORD& got);

// Writes the whole buffer at `offset`; false when the seek or the write is refused, or
// the write falls short.
bool WriteAt(HANDLE h, DWORD offset, const void* buffer, DWORD size);

} // namespace kvb
