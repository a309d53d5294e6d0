#include "presslog/logpath.h"
#include "regdb/regpath.h"
#include <windows.h>

namespace kvb {
namespace {

constexpr char kRegExtension[] = ".REG";
constexpr char kLogExtension[] = ".LOG";
constexpr char kAsideExtension[] = ".LNW";
static_assert(sizeof kRegExtension == sizeof kLogExtension, "the log's name is as long as the database's");
static_assert(sizeof kAsideExtension == sizeof kLogExtension, "the new log's name is as long as the log's");

// Per process, as the database's path is; every thread computes the same text.
char g_logPath[MAX_PATH];
volatile LONG g_logPathState;   // 0 not computed, 1 usable, 2 no usable path

} // namespace

bool LogPathFromRegPath(const char* regPath, char* out, size_t outSize)
{
    if (outSize == 0)
        return false;
    out[0] = '\0';
    if (!regPath)
        return false;
    size_t length = lstrlenA(regPath);
    size_t extension = sizeof kRegExtension - 1;
    if (length < extension || length + 1 > outSize || lstrcmpiA(regPath + length - extension, kRegExtension) != 0)
        return false;
    CopyMemory(out, regPath, length - extension);
    CopyMemory(out + length - extension, kLogExtension, sizeof kLogExtension);
    return true;
}

const char* PressLogPath()
{
    if (g_logPathState == 0) {
        bool usable = LogPathFromRegPath(RegPath(), g_logPath, sizeof g_logPath);
        InterlockedExchange(&g_logPathState, usable ? 1 : 2);
    }
    return g_logPathState == 1 ? g_logPath : nullptr;
}

bool PressLogAsidePath(char* out, size_t outSize)
{
    if (outSize == 0)
        return false;
    out[0] = '\0';
    const char* log = PressLogPath();
    size_t length = log ? lstrlenA(log) : 0;
    if (!log || length + 1 > outSize)
        return false;
    size_t extension = sizeof kLogExtension - 1;
    CopyMemory(out, log, length - extension);
    CopyMemory(out + length - extension, kAsideExtension, sizeof kAsideExtension);
    return true;
}

} // namespace kvb
