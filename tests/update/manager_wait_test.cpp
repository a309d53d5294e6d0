// How long the update waits for the legacy manager to go.
#include "update/setup.h"
#include "update/stand_in_manager.h"
#include "update/update_run.h"
#include "support/files.h"
#include <gtest/gtest.h>
#include <shlobj.h>
#include <algorithm>

using namespace upd;

namespace {

constexpr DWORD kLookIntervalMs = 100;
// Scheduling on a busy machine, on top of the wait itself.
constexpr DWORD kSlackMs = 400;

class ManagerWait : public testing::Test {
protected:
    // The first update in a process loads the libraries it uses; that time is not waiting.
    static void SetUpTestSuite()
    {
        CaseSetup untouched;
        RunDirect();
    }
    CaseSetup setup_;
};

TEST_F(ManagerWait, LastsUntilTheManagerHasGone)
{
    for (int delay : {300, 1200}) {
        SCOPED_TRACE(delay);
        StandInManager manager(delay);
        ASSERT_TRUE(manager.ready());
        UpdateRun run = RunDirect();
        ASSERT_TRUE(run.finished);
        EXPECT_GE(run.ms, static_cast<DWORD>(delay));
        EXPECT_LT(run.ms, delay + kLookIntervalMs + kSlackMs);
        EXPECT_EQ(manager.Exit(5000), 0u);
    }
}

// Window classes ignore letter case, and so does the update when it asks the manager to go.
TEST_F(ManagerWait, AManagerOfOtherLetterCaseIsAskedToClose)
{
    StandInManager manager(300, "NIMBRELCLASS");
    ASSERT_TRUE(manager.ready());
    UpdateRun run = RunDirect();
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(manager.CloseRequests(), 1);
    EXPECT_LT(run.ms, 300 + kLookIntervalMs + kSlackMs) << "waited for a manager never asked to close";
    EXPECT_EQ(manager.Exit(5000), 0u);
}

TEST_F(ManagerWait, NoManagerNoWait)
{
    // One look that finds a window costs a whole interval; the best of a few runs shows
    // whether any run had to wait at all.
    DWORD best = INFINITE;
    for (int i = 0; i < 3; ++i) {
        UpdateRun run = RunDirect();
        ASSERT_TRUE(run.finished);
        best = std::min(best, run.ms);
    }
    EXPECT_LT(best, kLookIntervalMs);
}

TEST_F(ManagerWait, AManagerThatIgnoresCloseHoldsTheUpdateOnlyForTheBound)
{
    std::string program = setup_.Program("kvbwatch.exe");
    std::string link = setup_.Shortcut(CSIDL_STARTUP, "kvbt Button Manager.lnk", program);
    ASSERT_FALSE(link.empty());
    ASSERT_TRUE(setup_.Value(HKEY_LOCAL_MACHINE, kRunKey, "kvbwatch", {REG_SZ, program}));
    StandInManager stubborn(StandInManager::kIgnoresClose);
    ASSERT_TRUE(stubborn.ready());

    UpdateRun run = RunDirect();
    ASSERT_TRUE(run.finished);
    EXPECT_GE(run.ms, 9500u);
    EXPECT_LT(run.ms, 13000u);
    EXPECT_EQ(stubborn.CloseRequests(), 1);
    EXPECT_EQ(stubborn.Exit(0), kt::kExitTimedOut) << "it is still there";
    // What follows the wait was done all the same.
    EXPECT_FALSE(ReadValue(HKEY_LOCAL_MACHINE, kRunKey, "kvbwatch"));
    EXPECT_FALSE(kt::FileExists(link));
    EXPECT_FALSE(kt::FileExists(program));
}

} // namespace
