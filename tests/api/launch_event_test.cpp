// SPDX-License-Identifier: MIT
// The launch event every process of the library shares.
#include "kvbreg32.h"
#include "support/processes.h"
#include "support/shared_objects.h"
#include "support/test_main.h"
#include "support/windows.h"
#include <gtest/gtest.h>
#include <cstdio>

using namespace kt;

namespace {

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
    HANDLE event = OpenEventA(EVENT_MODIFY_STATE, FALSE, kLaunchEventName);
    if (!event)
        return 2;
    SetEvent(event);
    CloseHandle(event);
    return 0;
}

TEST(LaunchEvent, ASignalInOneProcessIsSeenInAnother)
{
    HANDLE event = OpenEventA(SYNCHRONIZE | EVENT_MODIFY_STATE, FALSE, kLaunchEventName);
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
    HANDLE again = OpenEventA(SYNCHRONIZE, FALSE, kLaunchEventName);
    EXPECT_NE(again, nullptr);
    CloseHandle(again);
    CloseHandle(event);
}

// Registers a window of its own over and over until told to stop, taking every press
// the event offers. args: STOP_EVENT
KT_CHILD(register_often)
{
    if (argc < 1)
        return 2;
    HANDLE stop = OpenEventA(SYNCHRONIZE, FALSE, argv[0]);
    HWND window = OwnWindow("register_often");
    if (!stop || !window)
        return 3;
    DWORD start = GetTickCount();
    while (WaitForSingleObject(stop, 0) != WAIT_OBJECT_0 && GetTickCount() - start < 30000) {
        RegisterLaunchApp(window, "Often", "C:\\nowhere\\often.exe", 0);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
    DestroyWindow(window);
    UnregisterLaunchApp("Often");
    return 0;
}

// A registration takes a waiting press only under the database lock, in one step with
// its test of the event: while another process holds the lock, no registration can take
// the press that process has just offered.
TEST(LaunchEvent, APressIsTakenOnlyUnderTheDatabaseLock)
{
    constexpr int kLooks = 300;
    HANDLE event = OpenEventA(SYNCHRONIZE | EVENT_MODIFY_STATE, FALSE, kLaunchEventName);
    ASSERT_NE(event, nullptr);
    HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, "kvbt_register_often_stop");
    Process child = StartSelf("register_often", "kvbt_register_often_stop");
    ASSERT_TRUE(child.started());
    // The lock exists once the child has registered.
    HANDLE lock = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (lock = OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE,
                                                          kDbLockName)) != nullptr; }, 20000));
    int takenUnderOurLock = 0, looks = 0;
    for (int i = 0; i < kLooks; ++i) {
        DWORD wait = WaitForSingleObject(lock, 5000);
        ASSERT_TRUE(wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED);
        SetEvent(event);
        Sleep(2);
        takenUnderOurLock += WaitForSingleObject(event, 0) != WAIT_OBJECT_0;
        ResetEvent(event);
        ReleaseMutex(lock);
        ++looks;
        Sleep(1);
    }
    SetEvent(stop);
    EXPECT_EQ(child.Wait(20000), 0u);
    std::printf("[ looks    ] %d looks, a press taken under another process's lock %d times\n", looks,
                takenUnderOurLock);
    EXPECT_EQ(takenUnderOurLock, 0);
    CloseHandle(lock);
    CloseHandle(stop);
    CloseHandle(event);
}
