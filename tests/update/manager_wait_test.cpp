// SPDX-License-Identifier: MIT
// How long the update waits for the legacy manager to go.
//
// The wait is timed from the manager's side to the step that follows it, the Run entry
// going: the rest of the update (the still-image service, the Start menu sweep) takes
// seconds of its own on a busy machine, so the length of the whole call says little.
#include "setup.h"
#include "stand_in_manager.h"
#include "support/files.h"
#include "support/stopwatch.h"
#include "update_run.h"
#include <gtest/gtest.h>
#include <shlobj.h>
#include <algorithm>

using namespace kt;

namespace {

constexpr DWORD kLookIntervalMs = 100;
// The longest the update waits for a manager that stays.
constexpr DWORD kManagerWaitMs = 10000;

struct RunEntryWatch {
    HANDLE watching = CreateEventA(nullptr, TRUE, FALSE, nullptr);   // it has seen the entry there
    volatile LONG stop = 0;
    double goneUs = 0;   // when the Run entry was first seen gone, by kt::NowUs
    ~RunEntryWatch() { CloseHandle(watching); }
};

DWORD WINAPI WatchRunEntry(LPVOID arg)
{
    auto* watch = static_cast<RunEntryWatch*>(arg);
    // Told to stop, it looks once more: a thread the machine ran late may not have
    // looked since the entry went.
    for (;;) {
        const bool stopping = watch->stop != 0;
        if (!ReadValue(HKEY_LOCAL_MACHINE, kRunKey, "kvbwatch")) {
            watch->goneUs = kt::NowUs();
            break;
        }
        SetEvent(watch->watching);
        if (stopping)
            break;
        Sleep(1);
    }
    return 0;
}

// One update beside a thread that notes when the Run entry goes.
struct WatchedRun {
    UpdateRun run;
    double runEntryGoneUs = 0;   // 0: it stayed
};

WatchedRun RunWatched()
{
    WatchedRun watched;
    RunEntryWatch watch;
    HANDLE thread = CreateThread(nullptr, 0, WatchRunEntry, &watch, 0, nullptr);
    if (!thread || WaitForSingleObject(watch.watching, 10000) != WAIT_OBJECT_0)
        ADD_FAILURE() << "the watch on the Run entry never started";
    watched.run = RunDirect();
    InterlockedExchange(&watch.stop, 1);
    if (thread) {
        WaitForSingleObject(thread, 10000);
        CloseHandle(thread);
    }
    watched.runEntryGoneUs = watch.goneUs;
    return watched;
}

double MsBetween(double fromUs, double toUs) { return (toUs - fromUs) / 1e3; }

class ManagerWait : public testing::Test {
protected:
    // The first update in a process loads the libraries it uses; that time is not waiting.
    static void SetUpTestSuite()
    {
        CaseSetup untouched;
        RunDirect();
    }
    void SetUp() override
    {
        // Records left by earlier tests would each go to the still-image service first,
        // seconds on a busy machine.
        setup_.Database({});
        program_ = setup_.Program("kvbwatch.exe");
        ASSERT_TRUE(setup_.Value(HKEY_LOCAL_MACHINE, kRunKey, "kvbwatch", {REG_SZ, program_}));
    }
    CaseSetup setup_;
    std::string program_;
};

TEST_F(ManagerWait, LastsUntilTheManagerHasGone)
{
    for (int delay : {300, 1200}) {
        SCOPED_TRACE(delay);
        ASSERT_TRUE(setup_.Value(HKEY_LOCAL_MACHINE, kRunKey, "kvbwatch", {REG_SZ, program_}));
        StandInManager manager(delay);
        ASSERT_TRUE(manager.ready());
        WatchedRun watched = RunWatched();
        ASSERT_TRUE(watched.run.finished);
        ASSERT_NE(watched.runEntryGoneUs, 0.0) << "the Run entry stayed";
        ASSERT_NE(manager.GoneUs(), 0.0) << "the manager was not asked to close, or never went";
        EXPECT_GE(MsBetween(manager.AskedUs(), watched.runEntryGoneUs), kt::SawPauseOf(delay))
            << "waited for the manager";
        EXPECT_LT(MsBetween(manager.GoneUs(), watched.runEntryGoneUs), kt::kNoHangMs)
            << "went on once it had gone, not at the bound";
        EXPECT_EQ(manager.Exit(5000), 0u);
    }
}

// Window classes ignore letter case, and so does the update when it asks the manager to go.
TEST_F(ManagerWait, AManagerOfOtherLetterCaseIsAskedToClose)
{
    StandInManager manager(300, "NIMBRELCLASS");
    ASSERT_TRUE(manager.ready());
    WatchedRun watched = RunWatched();
    ASSERT_TRUE(watched.run.finished);
    EXPECT_EQ(manager.CloseRequests(), 1);
    ASSERT_NE(watched.runEntryGoneUs, 0.0) << "the Run entry stayed";
    ASSERT_NE(manager.GoneUs(), 0.0) << "the manager was not asked to close, or never went";
    EXPECT_LT(MsBetween(manager.GoneUs(), watched.runEntryGoneUs), kt::kNoHangMs)
        << "went on once it had gone, not at the bound";
    EXPECT_EQ(manager.Exit(5000), 0u);
}

TEST_F(ManagerWait, NoManagerNoWait)
{
    // One look that finds a window costs a whole interval; the best of a few runs shows
    // whether any run had to wait at all. With the database empty the rest of the
    // update takes a few milliseconds.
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
    std::string link = setup_.Shortcut(CSIDL_STARTUP, "kvbt Button Manager.lnk", program_);
    ASSERT_FALSE(link.empty());
    StandInManager stubborn(StandInManager::kIgnoresClose);
    ASSERT_TRUE(stubborn.ready());

    WatchedRun watched = RunWatched();
    ASSERT_TRUE(watched.run.finished);
    ASSERT_NE(watched.runEntryGoneUs, 0.0) << "the Run entry stayed";
    const double waitedMs = MsBetween(stubborn.AskedUs(), watched.runEntryGoneUs);
    EXPECT_GE(waitedMs, kt::SawPauseOf(kManagerWaitMs));
    EXPECT_LT(waitedMs, kManagerWaitMs + kt::kNoHangMs);
    EXPECT_EQ(stubborn.CloseRequests(), 1);
    EXPECT_EQ(stubborn.Exit(0), kt::kExitTimedOut) << "it is still there";
    // What follows the wait was done all the same.
    EXPECT_FALSE(ReadValue(HKEY_LOCAL_MACHINE, kRunKey, "kvbwatch"));
    EXPECT_FALSE(kt::FileExists(link));
    EXPECT_FALSE(kt::FileExists(program_));
}

} // namespace
