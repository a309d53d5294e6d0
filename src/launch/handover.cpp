// SPDX-License-Identifier: MIT
#include "launch/handover.h"
#include "kvbreg32.h"

namespace kvb {
namespace {

constexpr char kLaunchEventName[] = KVBREG32_LAUNCH_EVENT;
HANDLE g_launchEvent;

} // namespace

void OpenHandover()
{
    g_launchEvent = CreateEventA(nullptr, TRUE, FALSE, kLaunchEventName);
}

void CloseHandover()
{
    if (g_launchEvent)
        CloseHandle(g_launchEvent);
    g_launchEvent = nullptr;
}

void SignalHandover()
{
    if (g_launchEvent)
        SetEvent(g_launchEvent);
}

void CancelHandover()
{
    if (g_launchEvent)
        ResetEvent(g_launchEvent);
}

bool TakeHandover(const RegDbLock&)
{
    // A test, not a wait (a time-out of 0, not 1 ms): it runs under the database lock,
    // where nothing may sleep, and the event is set before the application is started,
    // so a wait could see nothing that the test does not.
    return g_launchEvent && WaitForSingleObject(g_launchEvent, 0) == WAIT_OBJECT_0 && ResetEvent(g_launchEvent);
}

} // namespace kvb
