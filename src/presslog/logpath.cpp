// SPDX-License-Identifier: MIT
#include "presslog/logpath.h"
#include "regdb/regpath.h"
#include <windows.h>

namespace kvb {
namespace {

constexpr char kLogName[] = "AUTOLNCH.LOG";
constexpr char kLogAsideName[] = "AUTOLNCH.LNW";
static_assert(sizeof kLogAsideName == sizeof kLogName, "the new log's name is as long as the log's");

// Per process, as the database's path is; every thread computes the same text.
char g_logPath[MAX_PATH];
volatile LONG g_logPathState;   // 0 not computed, 1 usable, 2 no usable path

} // namespace

const char* PressLogPath()
{
    if (g_logPathState == 0) {
        bool usable = BesideRegPath(kLogName, g_logPath, sizeof g_logPath);
        InterlockedExchange(&g_logPathState, usable ? 1 : 2);
    }
    return g_logPathState == 1 ? g_logPath : nullptr;
}

bool PressLogAsidePath(char* out, size_t outSize)
{
    return BesideRegPath(kLogAsideName, out, outSize);
}

} // namespace kvb
