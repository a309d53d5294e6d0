// SPDX-License-Identifier: MIT
// The module entry point, called directly; the launch event is looked at by its name.
#include <windows.h>
#include <gtest/gtest.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);

namespace {

// Null when no event of that name exists. A named event lives as long as some handle to it is
// open, so this shows whether the module still holds its own.
HANDLE OpenLaunchEvent()
{
    return OpenEventA(SYNCHRONIZE, FALSE, "kvbwatchAppLaunched");
}

} // namespace

TEST(DllMain, ANullModuleFailsTheLoadAndCreatesNoEvent)
{
    EXPECT_FALSE(DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr));
    EXPECT_EQ(OpenLaunchEvent(), nullptr);
}

TEST(DllMain, AttachCreatesTheEventNotSignalledAndDetachClosesIt)
{
    HINSTANCE self = GetModuleHandleA(nullptr);
    ASSERT_TRUE(DllMain(self, DLL_PROCESS_ATTACH, nullptr));
    HANDLE event = OpenLaunchEvent();
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(WaitForSingleObject(event, 1), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_TRUE(DllMain(self, DLL_THREAD_ATTACH, nullptr));
    EXPECT_TRUE(DllMain(self, DLL_THREAD_DETACH, nullptr));
    // The test's own handle is closed before each new look; left open, it would keep the event
    // alive and the look would prove nothing about the module's handle.
    CloseHandle(event);
    EXPECT_NE(event = OpenLaunchEvent(), nullptr) << "thread notifications leave the event open";
    CloseHandle(event);
    EXPECT_TRUE(DllMain(self, DLL_PROCESS_DETACH, nullptr));
    EXPECT_EQ(OpenLaunchEvent(), nullptr) << "the last handle is gone";
}
