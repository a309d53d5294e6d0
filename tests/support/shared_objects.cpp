#include "support/shared_objects.h"

namespace kt {

UINT ScannerButton()
{
    return RegisterWindowMessageA("ScannerButton");
}

bool LaunchEventSignalled()
{
    HANDLE event = OpenEventA(SYNCHRONIZE, FALSE, kLaunchEventName);
    bool signalled = event && WaitForSingleObject(event, 1) == WAIT_OBJECT_0;
    if (event)
        CloseHandle(event);
    return signalled;
}

bool ResetLaunchEvent()
{
    HANDLE event = OpenEventA(EVENT_MODIFY_STATE, FALSE, kLaunchEventName);
    if (!event)
        return false;
    ResetEvent(event);
    CloseHandle(event);
    return true;
}

} // namespace kt
