// The launch event every process of the library shares.
#include "kvbreg32.h"
#include "support/processes.h"
#include "support/test_main.h"
#include <gtest/gtest.h>

using namespace kt;

namespace {

constexpr char kLaunchEvent[] = "kvbwatchAppLaunched";

DWORD WINAPI DoNothing(LPVOID)
{
    return 0;
}

} // namespace

// A second process with the library loaded signals the event through its own handle.
KT_CHILD(signal_launch)
{
    (void)argc; (void)argv;
    CheckPollingState();   // the library is loaded and in use in this process too
    HANDLE event = OpenEventA(EVENT_MODIFY_STATE, FALSE, kLaunchEvent);
    if (!event)
        return 2;
    SetEvent(event);
    CloseHandle(event);
    return 0;
}

TEST(LaunchEvent, ASignalInOneProcessIsSeenInAnother)
{
    HANDLE event = OpenEventA(SYNCHRONIZE | EVENT_MODIFY_STATE, FALSE, kLaunchEvent);
    ASSERT_NE(event, nullptr) << "the library creates the event when it is loaded";
    EXPECT_EQ(WaitForSingleObject(event, 1), static_cast<DWORD>(WAIT_TIMEOUT)) << "not signalled at first";
    ASSERT_EQ(RunSelf("signal_launch"), 0u);
    EXPECT_EQ(WaitForSingleObject(event, 1), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event, 1), WAIT_OBJECT_0) << "manual reset: it stays signalled";
    ResetEvent(event);

    // Threads starting and ending in a process with the library loaded change nothing.
    HANDLE thread = CreateThread(nullptr, 0, DoNothing, nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    CloseHandle(thread);
    EXPECT_EQ(WaitForSingleObject(event, 1), static_cast<DWORD>(WAIT_TIMEOUT));
    HANDLE again = OpenEventA(SYNCHRONIZE, FALSE, kLaunchEvent);
    EXPECT_NE(again, nullptr);
    CloseHandle(again);
    CloseHandle(event);
}
