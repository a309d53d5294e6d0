#include "regdb/regpath.h"
#include <windows.h>

namespace kvb {
namespace {

constexpr char kFileName[] = "AUTOLNCH.REG";

// Per process. Every thread computes the same text, so two first uses racing is harmless;
// the flag is published after the text.
char g_regPath[MAX_PATH];
volatile LONG g_regPathState;   // 0 not computed, 1 usable, 2 no usable path

void SetRegPath()
{
    char dir[MAX_PATH];
    UINT n = GetWindowsDirectoryA(dir, sizeof dir);
    // A result of sizeof dir or more is the size the directory would need.
    bool usable = n < sizeof dir && BuildRegPath(n ? dir : "", g_regPath, sizeof g_regPath);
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
    return g_regPathState == 1 ? g_regPath : nullptr;
}

} // namespace kvb
