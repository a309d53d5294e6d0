// SPDX-License-Identifier: MIT
#include "launch/starting_copy.h"
#include "regdb/fieldtext.h"
#include "regdb/regfile.h"

namespace kvb {
namespace {

constexpr char kStartingTimerName[] = "kvbwatchAppStarting";
// How often a waiting press looks at the file: a read without the lock, cheap beside a
// start, and soon enough that the press reaches the copy a moment after it is ready.
constexpr DWORD kStartingPollMs = 20;

HANDLE g_startingTimer;

bool TimerDue()
{
    return !g_startingTimer || WaitForSingleObject(g_startingTimer, 0) != WAIT_TIMEOUT;
}

void SetDueIn(LONGLONG ms)
{
    LARGE_INTEGER due;
    // Relative, in 100 ns units; -1 is due at once.
    due.QuadPart = ms > 0 ? -ms * 10000 : -1;
    SetWaitableTimer(g_startingTimer, &due, 0, nullptr, nullptr, FALSE);
}

bool PendingFor(const Preferences& prefs, const char* appPath, size_t appPathLength)
{
    return prefs.LaunchPending == 1 &&
           FieldEqualsUpperCase(prefs.LaunchAppPath, sizeof prefs.LaunchAppPath, appPath, appPathLength);
}

} // namespace

void OpenStartingCopy()
{
    g_startingTimer = CreateWaitableTimerA(nullptr, TRUE, kStartingTimerName);
    // A timer made now was never set, and reads as a start without end: make it due, so that
    // only a start marks a copy as starting.
    if (g_startingTimer && GetLastError() != ERROR_ALREADY_EXISTS)
        SetDueIn(0);
}

void CloseStartingCopy()
{
    if (g_startingTimer)
        CloseHandle(g_startingTimer);
    g_startingTimer = nullptr;
}

void MarkStarting(const RegDbLock&)
{
    if (g_startingTimer)
        SetDueIn(kStartingBoundMs);
}

void EndStarting()
{
    if (g_startingTimer)
        SetDueIn(0);
}

bool CopyIsStarting(const Preferences& prefs, const RegistryRecord& record)
{
    char appPath[kAppPathSize + 1];
    FieldToString(record.AppPath, kAppPathSize, appPath, sizeof appPath);
    return !TimerDue() && PendingFor(prefs, appPath, FieldLength(appPath, sizeof appPath));
}

bool WaitForStartingCopy(const char* appPath, DWORD boundMs)
{
    const size_t length = FieldLength(appPath, kAppPathSize + 1);
    const Deadline deadline(boundMs);
    for (;;) {
        Preferences prefs;
        LoadPreferences(&prefs, Deadline(kReadCallBoundMs));
        if (!PendingFor(prefs, appPath, length))
            return true;
        if (TimerDue() || deadline.LeftMs() == 0)
            return false;
        Sleep(kStartingPollMs);
    }
}

} // namespace kvb
