// Replacing the whole file with new contents without ever leaving a damaged one.
#pragma once
#include <windows.h>

namespace kvb {

// Writes the new contents beside "AUTOLNCH.REG" and moves them over it in one step,
// so that a process that dies part-way leaves the old file or the new one, never a
// mixture. Call with the database lock held.
void ReplaceRegDB(const BYTE* contents, DWORD size);

} // namespace kvb
