// The database lock, across two processes.
#include "regdb/dblock.h"
#include "support/processes.h"
#include "support/test_main.h"
#include <gtest/gtest.h>
#include <cstdlib>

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

DWORD MsToTakeLock(bool& owned)
{
    DWORD start = GetTickCount();
    kvb::RegDbLock lock;
    owned = lock.owned();
    return GetTickCount() - start;
}

} // namespace

KT_CHILD(holdlock)
{
    DWORD ms = argc > 0 ? std::strtoul(argv[0], nullptr, 10) : 1000;
    kvb::RegDbLock lock;
    HANDLE taken = TakenEvent();
    SetEvent(taken);
    Sleep(ms);
    CloseHandle(taken);
    return lock.owned() ? 0 : 1;
}

KT_CHILD(abandonlock)
{
    (void)argc; (void)argv;
    auto* lock = new kvb::RegDbLock;   // never released: the process ends holding it
    HANDLE taken = TakenEvent();
    SetEvent(taken);
    ExitProcess(lock->owned() ? 0 : 1);
}

TEST(RegDbLock, AnotherProcessWaitsForTheHolder)
{
    Process child = ChildHoldingLock("holdlock", "1500");
    bool owned = false;
    DWORD waited = MsToTakeLock(owned);
    EXPECT_TRUE(owned);
    EXPECT_GE(waited, 1000u);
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
    EXPECT_LT(waited, 1000u);
}

TEST(RegDbLock, TheWaitIsBounded)
{
    Process child = ChildHoldingLock("holdlock", "9000");
    bool owned = true;
    DWORD waited = MsToTakeLock(owned);
    EXPECT_FALSE(owned) << "went on without the lock";
    EXPECT_GE(waited, kvb::kRegDbLockWaitMs - 100);
    EXPECT_LT(waited, kvb::kRegDbLockWaitMs + 2000);
    child.Kill();
}
