// SPDX-License-Identifier: MIT
// Test builds only, included ahead of every source of a DLL variant: WinExec gives the
// result named by KVB_FAKE_WINEXEC instead of starting anything, for the results the
// platform will not produce on demand (0, 8 and 10: the system short of resources).
#pragma once
#include <windows.h>
#include <stdlib.h>

static inline UINT KvbFakeWinExec(LPCSTR commandLine, UINT show)
{
    char value[16];
    DWORD n = GetEnvironmentVariableA("KVB_FAKE_WINEXEC", value, sizeof value);
    if (n > 0 && n < sizeof value)
        return static_cast<UINT>(strtoul(value, nullptr, 10));
    return WinExec(commandLine, show);
}
#define WinExec KvbFakeWinExec
