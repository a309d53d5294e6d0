// SPDX-License-Identifier: MIT
// The database lock, across two processes.
#include "regdb/dblock.h"
#include "support/files.h"
#include "support/processes.h"
#include "support/shared_objects.h"
#include "support/stopwatch.h"
#include "support/test_main.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <vector>

using namespace kt;

namespace {

constexpr char kTakenEvent[] = "kvbt_lock_taken";

HANDLE TakenEvent()
{
    return CreateEventA(nullptr, TRUE, FALSE, kTakenEvent);
}

// Starts a child that takes the lock, and returns once it holds it.
Process ChildHoldingLock(const std::string& role, const std::string& args)
{
    HANDLE taken = TakenEvent();
    ResetEvent(taken);
    Process child = StartSelf(role, args);
    EXPECT_EQ(WaitForSingleObject(taken, 15000), WAIT_OBJECT_0) << "child never took the lock";
    CloseHandle(taken);
    return child;
}

DWORD MsToTakeLock(bool& owned, DWORD boundMs = kvb::kSetupCallBoundMs)
{
    Stopwatch wait;
    kvb::RegDbLock lock{kvb::Deadline(boundMs)};
    owned = lock.owned();
    return wait.Ms();
}

} // namespace

// Creates the lock as a process of other rights would find it: in the global namespace,
// with a DACL that lets Everyone take it and do nothing else; holds it for MS.
// args: MS
KT_CHILD(holdforeign)
{
    DWORD ms = argc > 0 ? std::strtoul(argv[0], nullptr, 10) : 1000;
    HANDLE lock = CreateLockOfOtherRights(kDbLockName, TRUE);
    if (!lock)
        return 3;
    HANDLE taken = TakenEvent();
    SetEvent(taken);
    Sleep(ms);
    CloseHandle(taken);
    ReleaseMutex(lock);
    return 0;
}

// args: MS [FILE], FILE to receive the moment the lock was taken, in microseconds.
KT_CHILD(holdlock)
{
    DWORD ms = argc > 0 ? std::strtoul(argv[0], nullptr, 10) : 1000;
    kvb::RegDbLock lock{kvb::Deadline(kvb::kSetupCallBoundMs)};
    if (argc > 1) {
        std::string at = std::to_string(NowUs());
        WriteFileBytes(argv[1], Bytes(at.begin(), at.end()));
    }
    HANDLE taken = TakenEvent();
    SetEvent(taken);
    Sleep(ms);
    CloseHandle(taken);
    return lock.owned() ? 0 : 1;
}

KT_CHILD(abandonlock)
{
    (void)argc; (void)argv;
    auto* lock = new kvb::RegDbLock(kvb::Deadline(kvb::kSetupCallBoundMs));   // never released: the process ends holding it
    HANDLE taken = TakenEvent();
    SetEvent(taken);
    ExitProcess(lock->owned() ? 0 : 1);
}

TEST(RegDbLock, AnotherProcessWaitsForTheHolder)
{
    constexpr DWORD kHoldMs = 1500;
    // The hold is timed from the moment the child took the lock, by the counter every
    // process shares, so that this process waking late to the child's word shortens nothing.
    std::string takenAt = TempPath("taken_at");
    Process child = ChildHoldingLock("holdlock", std::to_string(kHoldMs) + " \"" + takenAt + "\"");
    bool owned = false;
    DWORD waited = MsToTakeLock(owned);
    const double now = NowUs();
    EXPECT_TRUE(owned);
    Bytes at = ReadFileBytes(takenAt);
    DeleteIfPresent(takenAt);
    const double heldUs = now - std::strtod(std::string(at.begin(), at.end()).c_str(), nullptr);
    EXPECT_GE(heldUs, SawPauseOf(kHoldMs) * 1e3) << "waited for the holder";
    EXPECT_LT(waited, kvb::kSetupCallBoundMs) << "took the lock when it was given back, not at the time-out";
    EXPECT_EQ(child.Wait(10000), 0u);
}

// One lock for the machine: in the global namespace, and every user may take it.
TEST(RegDbLock, EveryUserMayTakeTheOneGlobalLock)
{
    { kvb::RegDbLock lock{kvb::Deadline(kvb::kSetupCallBoundMs)}; }
    HANDLE global = OpenMutexA(READ_CONTROL | SYNCHRONIZE, FALSE, kDbLockName);
    ASSERT_NE(global, nullptr) << "no lock in the global namespace";
    EXPECT_TRUE(EveryoneMayTake(global)) << "Everyone may not take it";
    CloseHandle(global);
}

// A process of other rights made the lock first, and its DACL grants only what taking
// it needs: the call still waits for its holder instead of going on unlocked.
TEST(RegDbLock, ALockMadeByAProcessOfOtherRightsIsStillTaken)
{
    kvb::CloseRegDbLock();   // so that the child makes the lock afresh
    Process child = ChildHoldingLock("holdforeign", "1500");
    bool owned = false;
    DWORD waited = MsToTakeLock(owned);
    EXPECT_TRUE(owned);
    EXPECT_GE(waited, 1000u) << "went on without the lock";
    EXPECT_LT(waited, 4500u);
    EXPECT_EQ(child.Wait(10000), 0u);
}

TEST(RegDbLock, AnAbandonedLockCountsAsTaken)
{
    Process child = ChildHoldingLock("abandonlock", "");
    ASSERT_EQ(child.Wait(10000), 0u);
    bool owned = false;
    DWORD waited = MsToTakeLock(owned);
    EXPECT_TRUE(owned);
    EXPECT_LT(waited, kNoHangMs) << "no wait for a lock nobody holds";
}

// The wait ends at the call's deadline, however long the holder keeps the lock, and the
// lock is then not owned: a bound shorter than the hold shows both.
TEST(RegDbLock, TheWaitIsBounded)
{
    constexpr DWORD kBoundMs = 1500;
    Process child = ChildHoldingLock("holdlock", "6000");
    bool owned = true;
    DWORD waited = MsToTakeLock(owned, kBoundMs);
    EXPECT_FALSE(owned) << "took a lock another process holds";
    EXPECT_GE(waited, SawPauseOf(kBoundMs));
    EXPECT_LT(waited, kBoundMs + kNoHangMs);
    child.Kill();
}
