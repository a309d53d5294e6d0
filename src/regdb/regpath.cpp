// SPDX-License-Identifier: MIT
#include "regdb/regpath.h"
#include <windows.h>

namespace kvb {
namespace {

constexpr char kFileName[] = "AUTOLNCH.REG";

// Per process. Each thread that finds no path yet builds one in a buffer of its own;
// the first to finish publishes it whole, so no thread ever reads one half-built.
char g_regPath[MAX_PATH];
volatile LONG g_regPathState;   // 0 not computed, 1 usable, 2 no usable path, 3 being published

void SetRegPath()
{
    char dir[MAX_PATH];
    char path[MAX_PATH];
    UINT n = GetWindowsDirectoryA(dir, sizeof dir);
    // A result of sizeof dir or more is the size the directory would need.
    bool usable = n < sizeof dir && BuildRegPath(n ? dir : "", path, sizeof path);
    if (InterlockedCompareExchange(&g_regPathState, 3, 0) != 0)
        return;   // another thread is publishing the same text, or has
    if (usable)
        CopyMemory(g_regPath, path, sizeof path);
    InterlockedExchange(&g_regPathState, usable ? 1 : 2);
}

} // namespace

bool BuildRegPath(const char* windowsDir, char* out, size_t outSize)
{
    if (outSize == 0)
        return false;
    out[0] = '\0';
    size_t dirLen = lstrlenA(windowsDir);
    bool endsInBackslash = dirLen > 0 && windowsDir[dirLen - 1] == '\\';
    size_t need = dirLen + (endsInBackslash ? 0 : 1) + sizeof kFileName;   // sizeof counts the NUL
    if (need > outSize)
        return false;
    CopyMemory(out, windowsDir, dirLen);
    if (!endsInBackslash)
        out[dirLen++] = '\\';
    CopyMemory(out + dirLen, kFileName, sizeof kFileName);
    return true;
}

const char* RegPath()
{
    if (g_regPathState == 0)
        SetRegPath();
    // While another thread publishes, this one waits the few instructions it takes.
    while (g_regPathState == 3)
        Sleep(0);
    return g_regPathState == 1 ? g_regPath : nullptr;
}

bool BesideRegPath(const char* fileName, char* out, size_t outSize)
{
    if (outSize == 0)
        return false;
    out[0] = '\0';
    const char* db = RegPath();
    if (!db)
        return false;
    // The folder with its last backslash: the part of the path before the name.
    size_t folder = lstrlenA(db);
    while (folder > 0 && db[folder - 1] != '\\')
        --folder;
    size_t length = lstrlenA(fileName);
    if (folder + length >= outSize)
        return false;
    CopyMemory(out, db, folder);
    CopyMemory(out + folder, fileName, length + 1);
    return true;
}

} // namespace kvb
