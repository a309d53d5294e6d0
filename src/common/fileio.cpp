// SPDX-License-Identifier: MIT
#include "common/fileio.h"

namespace kvb {

bool SeekTo(HANDLE h, DWORD offset)
{
    // No file of ours reaches 0xFFFFFFFF bytes (the largest database is 26 MB, the press
    // log 73 KB), so that result is always a failure here, never a position.
    return SetFilePointer(h, static_cast<LONG>(offset), nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER;
}

bool ReadAt(HANDLE h, DWORD offset, void* buffer, DWORD size, DWORD& got)
{
    got = 0;
    return SeekTo(h, offset) && ReadHere(h, buffer, size, got);
}

bool ReadHere(HANDLE h, void* buffer, DWORD size, DWORD& got)
{
    got = 0;
    while (got < size) {
        DWORD n = 0;
        if (!ReadFile(h, static_cast<BYTE*>(buffer) + got, size - got, &n, nullptr))
            return false;
        if (n == 0)
            break;   // the end of the file
        got += n;
    }
    return true;
}

bool WriteAt(HANDLE h, DWORD offset, const void* buffer, DWORD size)
{
    DWORD put = 0;
    return SeekTo(h, offset) && WriteFile(h, buffer, size, &put, nullptr) && put == size;
}

} // namespace kvb
