// SPDX-License-Identifier: MIT
// The one debugger line an unusual path leaves ("kvbreg32: ..."), free when nobody
// listens. A line about a failed system call carries the call's GetLastError() value.
#pragma once
#include <windows.h>

namespace kvb {

// `format` holds one %lu, for the error. The thread's last error is left as it was.
inline void TraceError(const char* format, DWORD error)
{
    DWORD kept = GetLastError();
    char line[256];
    wsprintfA(line, format, error);
    OutputDebugStringA(line);
    SetLastError(kept);
}

} // namespace kvb
