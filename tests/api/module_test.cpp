// The module entry point, called directly.
#include "api/launch_event.h"
#include "support/shared_objects.h"
#include <gtest/gtest.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);

TEST(DllMain, ANullModuleFailsTheLoadAndCreatesNoEvent)
{
    EXPECT_FALSE(DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr));
    EXPECT_EQ(kvb::LaunchEvent(), nullptr);
    EXPECT_EQ(OpenEventA(SYNCHRONIZE, FALSE, kt::kLaunchEventName), nullptr);
}

TEST(DllMain, AttachCreatesTheEventNotSignalledAndDetachClosesIt)
{
    HINSTANCE self = GetModuleHandleA(nullptr);
    ASSERT_TRUE(DllMain(self, DLL_PROCESS_ATTACH, nullptr));
    HANDLE event = kvb::LaunchEvent();
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(WaitForSingleObject(event, 1), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_TRUE(DllMain(self, DLL_THREAD_ATTACH, nullptr));
    EXPECT_TRUE(DllMain(self, DLL_THREAD_DETACH, nullptr));
    EXPECT_EQ(kvb::LaunchEvent(), event);
    EXPECT_TRUE(DllMain(self, DLL_PROCESS_DETACH, nullptr));
    EXPECT_EQ(OpenEventA(SYNCHRONIZE, FALSE, kt::kLaunchEventName), nullptr) << "the last handle is gone";
}
