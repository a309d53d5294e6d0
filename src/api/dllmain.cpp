#include "api/launch_event.h"
#include "kvbreg32.h"
#include "presslog/loglock.h"
#include "regdb/dblock.h"

namespace kvb {
namespace {

constexpr char kLaunchEventName[] = KVBREG32_LAUNCH_EVENT;
HANDLE g_launchEvent;

} // namespace

HANDLE LaunchEvent()
{
    return g_launchEvent;
}

} // namespace kvb

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID)
{
    if (!module)
        return FALSE;
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        // The first process creates it not signalled; the others open the same object.
        // Without it the library still works, minus the hand-over of a launch.
        kvb::g_launchEvent = CreateEventA(nullptr, TRUE, FALSE, kvb::kLaunchEventName);
        break;
    case DLL_PROCESS_DETACH:
        if (kvb::g_launchEvent)
            CloseHandle(kvb::g_launchEvent);
        kvb::g_launchEvent = nullptr;
        kvb::CloseRegDbLock();
        kvb::ClosePressLogLock();
        break;
    default:
        break;
    }
    return TRUE;
}
