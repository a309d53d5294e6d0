// SPDX-License-Identifier: MIT
#include "launch/starting_copy.h"
#include "regdb/fieldtext.h"
#include "regdb/regfile.h"

namespace kvb {
namespace {

constexpr char kStartingTimerName[] = "kvbwatchAppStarting";
constexpr char kStartCallMutexName[] = "kvbwatchAppStartingCall";
// How often a waiting press looks at the file: a read without the lock, cheap beside a
// start, and soon enough that the press reaches the copy a moment after it is ready.
constexpr DWORD kStartingPollMs = 20;

HANDLE g_startingTimer;
HANDLE g_startCall;
// Whether this process holds the mutex for its start; one thread starts at a time per
// dispatch, and the mutex is the thread's: a second thread's start simply goes unwatched.
volatile LONG g_holdsStartCall;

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

void SetDueNow()
{
    if (g_startingTimer)
        SetDueIn(0);
}

// False when the press that marked the start died before WinExec returned: then no copy
// is coming, and the start is over for every press. Taking the mutex is a test, not a
// wait.
bool StarterAlive()
{
    if (!g_startCall)
        return true;
    DWORD r = WaitForSingleObject(g_startCall, 0);
    if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED)
        ReleaseMutex(g_startCall);
    if (r != WAIT_ABANDONED)
        return true;
    SetDueNow();
    return false;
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
    g_startCall = CreateMutexA(nullptr, FALSE, kStartCallMutexName);
}

void CloseStartingCopy()
{
    if (g_startingTimer)
        CloseHandle(g_startingTimer);
    g_startingTimer = nullptr;
    if (g_startCall)
        CloseHandle(g_startCall);
    g_startCall = nullptr;
}

void MarkStarting(const RegDbLock&)
{
    if (!g_startingTimer)
        return;
    // Another press's start of another application may hold it: this one then goes unwatched.
    DWORD r = g_startCall ? WaitForSingleObject(g_startCall, 0) : WAIT_FAILED;
    if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED)
        InterlockedExchange(&g_holdsStartCall, 1);
    SetDueIn(kStartingBoundMs);
}

void EndStartCall(bool started)
{
    if (!started)
        SetDueNow();
    if (InterlockedExchange(&g_holdsStartCall, 0))
        ReleaseMutex(g_startCall);
}

bool CopyIsStarting(const Preferences& prefs, const RegistryRecord& record)
{
    char appPath[kAppPathSize + 1];
    FieldToString(record.AppPath, kAppPathSize, appPath, sizeof appPath);
    // The file's word first: where no start is pending the timer and the mutex need not be asked.
    return PendingFor(prefs, appPath, FieldLength(appPath, sizeof appPath)) && !TimerDue() && StarterAlive();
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
        if (TimerDue() || !StarterAlive() || deadline.LeftMs() == 0)
            return false;
        Sleep(kStartingPollMs);
    }
}

} // namespace kvb
