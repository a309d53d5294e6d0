// SPDX-License-Identifier: MIT
// The asides' names, and whether the process a name belongs to runs: read alone, so that
// the programs beside the DLL tell what lies beside the database without deleting it.
#include "regdb/asides.h"

namespace kvb {
namespace {

constexpr char kBaseName[] = "AUTOLNCH.";
constexpr int kBaseChars = sizeof kBaseName - 1;

char HexDigit(DWORD value)
{
    return "0123456789ABCDEF"[value & 0xF];
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

void AsideName(DWORD process, DWORD number, char (&name)[kAsideNameSize])
{
    CopyMemory(name, kBaseName, kBaseChars);
    char* out = name + kBaseChars;
    const DWORD ids[] = {process, number};
    for (int i = 0; i < 2; ++i) {
        if (i)
            *out++ = '-';
        for (int shift = 28; shift >= 0; shift -= 4)
            *out++ = HexDigit(ids[i] >> shift);
    }
    *out = '\0';
}

bool IsAsideName(const char* fileName, DWORD* processId)
{
    if (CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, fileName, kBaseChars, kBaseName, kBaseChars) != CSTR_EQUAL ||
        lstrlenA(fileName) != kAsideNameSize - 1)
        return false;
    const char* suffix = fileName + kBaseChars;
    DWORD process = 0;
    for (int i = 0; i < kAsideSuffixChars; ++i) {
        if (i == kAsideHexDigits) {
            if (suffix[i] != '-')
                return false;
            continue;
        }
        int digit = HexValue(suffix[i]);
        if (digit < 0)
            return false;
        if (i < kAsideHexDigits)
            process = process << 4 | static_cast<DWORD>(digit);
    }
    if (processId)
        *processId = process;
    return true;
}

bool ProcessRuns(DWORD processId)
{
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED;
    bool runs = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return runs;
}

} // namespace kvb
