// SPDX-License-Identifier: MIT
#include "presslog/logread.h"
#include "presslog/loglock.h"
#include "common/fileio.h"

namespace kvb {

// Takes a snapshot of the log for the tool: the path's attributes, a trial open for writing, then
// size, header and slots through a second, read-only handle. The header check decides whether the
// slots are read.
void ReadPressLog(const char* path, PressLogFile& out)
{
    ZeroMemory(&out, sizeof out);
    // Set before the first early return, so a log that could not be opened or sized never reads as
    // Usable.
    out.state = LogState::Damaged;
    DWORD attributes = GetFileAttributesA(path);
    out.directory = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    // Lives until the function returns, so header and slots are read under one hold, with no
    // append between them.
    PressLogLock lock;
    // Opening for writing changes nothing; it says whether a press could write here.
    HANDLE probe = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    out.writable = probe != INVALID_HANDLE_VALUE;
    if (out.writable)
        CloseHandle(probe);
    // A handle of its own, so a log that refuses writing can still be read.
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        out.error = GetLastError();
        return;
    }
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(h, &size)) {
        // Taken before CloseHandle, which may change the last error.
        out.error = GetLastError();
        CloseHandle(h);
        return;
    }
    out.size = static_cast<ULONGLONG>(size.QuadPart);
    DWORD got = 0;
    if (!ReadAt(h, 0, &out.header, sizeof out.header, got))
        got = 0;
    out.headerBytes = got;
    out.state = CheckLogHeader(out.header, got, out.size);
    // Slots of a header that cannot be trusted are not read at all.
    if (out.state == LogState::Usable) {
        DWORD slotBytes = 0;
        if (!ReadAt(h, LogEntryOffset(0), out.slots, sizeof out.slots, slotBytes))
            slotBytes = 0;
        // Clears what the read did not fill; with slotBytes 0 that is the whole array.
        ZeroMemory(reinterpret_cast<BYTE*>(out.slots) + slotBytes, sizeof out.slots - slotBytes);
    }
    CloseHandle(h);
}

} // namespace kvb
