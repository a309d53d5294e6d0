// SPDX-License-Identifier: MIT
// The polling switch: stored in the file, and outside the still-image era broadcast
// to every top-level window.
#include "kvbreg32.h"
#include "support/era.h"
#include "support/files.h"
#include "support/processes.h"
#include "support/same_db.h"
#include "support/shared_objects.h"
#include "support/stopwatch.h"
#include <gtest/gtest.h>

using namespace kt;

namespace {

// With no file present, asking for the state is enough to create the initial database, and the
// answer is 1.
TEST(Polling, FreshDatabaseSaysOn)
{
    RemoveDb();
    EXPECT_EQ(CheckPollingState(), 1u);
    EXPECT_TRUE(SameDb(ReadDb(), InitialDb()));
}

// The pause that follows the broadcast, and a bound that tells a call without it from
// one with it on a busy machine.
constexpr DWORD kSettleMs = 1000;
// The same figure is the upper bound for a call without the pause and the lower bound for one with
// it, so no duration can pass both checks.
constexpr DWORD kNoPause = SawPauseOf(kSettleMs);

// The cases build on one another in a single file: 5 is stored as 1, 0 as 0, -1 is refused and
// leaves the 0, and 1 is stored as 1. Outside the era the listener must therefore have seen 1, 0,
// 1; in the era, nothing.
TEST(Polling, StoresTheStateAndTellsTheLegacyManager)
{
    const bool era = TestRunsInStillImageEra();
    struct Case { int state; BOOL result; int stored; } cases[] = {
        {5, TRUE, 1}, {0, TRUE, 0}, {-1, FALSE, 0}, {1, TRUE, 1},
    };
    PrefsImage prefs;
    prefs.word6 = 5;
    WriteDb(MakeDb(prefs, {{"Scan Desk", "C:\\Apps\\scan.exe"}}));
    Listener listener({"NimbrelButtonPoll"});
    ASSERT_TRUE(listener.ready());

    std::vector<UINT_PTR> told;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        Bytes before = ReadDb();
        Stopwatch call;
        EXPECT_EQ(SetPollingState(c.state), c.result);
        DWORD took = call.Ms();
        EXPECT_EQ(CheckPollingState(), static_cast<DWORD>(c.stored));
        if (c.result) {
            Bytes expected = before;
            PutWord(expected, kOffPolling, static_cast<uint16_t>(c.stored));
            EXPECT_TRUE(SameDb(ReadDb(), expected)) << "only PollingState changes";
            if (era) {
                EXPECT_LT(took, kNoPause) << "no broadcast and no pause in the era";
            } else {
                EXPECT_GE(took, SawPauseOf(kSettleMs)) << "the broadcast is followed by a pause";
                told.push_back(static_cast<UINT_PTR>(c.stored));
            }
        } else {
            EXPECT_TRUE(SameDb(ReadDb(), before));
            EXPECT_LT(took, kNoPause);
        }
    }
    listener.Stop();
    std::vector<UINT_PTR> seen;
    for (const auto& m : listener.Received())
        seen.push_back(m.second);
    EXPECT_EQ(seen, told) << "the listener in another process sees each new state as wParam";
}

// Plays the other caller on a thread of its own, since a mutex must be released by the thread that
// owns it. The initial-owner flag grants ownership only to the call that creates the mutex. The
// event is set after that, so the test does not start its own store too early.
DWORD WINAPI HoldPollOrder(LPVOID taken)
{
    HANDLE lock = CreateMutexA(nullptr, TRUE, kPollLockName);
    SetEvent(taken);
    Sleep(800);
    ReleaseMutex(lock);
    CloseHandle(lock);
    return 0;
}

// Each store of the state and its broadcast are kept together by a lock of their own:
// while another caller holds it, nothing is stored and nothing is sent.
TEST(Polling, AStoreWaitsForTheCallerBeforeToHaveBroadcast)
{
    WriteDb(InitialDb());
    Listener listener({"NimbrelButtonPoll"});
    ASSERT_TRUE(listener.ready());
    HANDLE taken = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE holder = CreateThread(nullptr, 0, HoldPollOrder, taken, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(taken, 5000), WAIT_OBJECT_0);
    DWORD start = GetTickCount();
    EXPECT_EQ(SetPollingState(0), TRUE);
    DWORD took = GetTickCount() - start;
    // The lock is held for 800 ms, but the clock starts a little after it was taken and
    // GetTickCount advances in coarse steps, so 700 is asked for. The upper bound leaves room for
    // the wait and the pause after the broadcast.
    EXPECT_GE(took, 700u) << "stored while another caller was between its store and its broadcast";
    EXPECT_LT(took, 8000u);
    EXPECT_EQ(CheckPollingState(), 0u);
    ASSERT_EQ(WaitForSingleObject(holder, 5000), WAIT_OBJECT_0);
    CloseHandle(holder);
    CloseHandle(taken);
    listener.Stop();
    EXPECT_EQ(listener.Count("NimbrelButtonPoll"), TestRunsInStillImageEra() ? 0 : 1);
}

// The state must be stored and the call must succeed although one top-level window does not
// answer.
TEST(Polling, AHungWindowDoesNotHangTheCaller)
{
    if (TestRunsInStillImageEra())
        GTEST_SKIP() << "no broadcast in the still-image era";
    WriteDb(InitialDb());
    std::string ready = TempPath("hung");
    Process hung = Start("\"" + HelperPath("hungwindow") + "\" \"" + ready + "\" 60000");
    // The helper's file is the sign to go on; without this wait the broadcast could go out before
    // the hung window exists.
    ASSERT_TRUE(WaitUntil([&] { return FileExists(ready); }, 15000));
    Stopwatch call;
    EXPECT_TRUE(SetPollingState(0));
    // Read before the helper is killed, so that the cleanup is not timed. The 10000 ms bound below
    // includes the pause of kSettleMs.
    DWORD took = call.Ms();
    hung.Kill();
    DeleteIfPresent(ready);
    EXPECT_LT(took, 10000u);
    EXPECT_EQ(CheckPollingState(), 0u);
}

} // namespace
