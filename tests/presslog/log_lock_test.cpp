// SPDX-License-Identifier: MIT
// The press log's lock, across processes: one object for the machine, which every user
// may take, whoever made it.
#include "presslog/loglock.h"
#include "support/files.h"
#include "support/processes.h"
#include "support/shared_objects.h"
#include "support/test_main.h"
#include <gtest/gtest.h>
#include <string>

using namespace kt;

namespace {

constexpr char kTakenEvent[] = "kvbt_log_lock_taken";
// Well inside the wait of a log change, so that the waiter gets the lock in the end.
constexpr DWORD kHoldMs = kvb::kPressLogLockWaitMs / 2;

} // namespace

// Makes the log's lock as a process of other rights leaves it, holds it, and writes
// the file MARK just before it lets go. args: MARK
KT_CHILD(holdforeignlog)
{
    if (argc < 1)
        return 2;
    HANDLE lock = CreateLockOfOtherRights(kPressLogLockName, TRUE);
    if (!lock)
        return 3;
    HANDLE taken = CreateEventA(nullptr, TRUE, FALSE, kTakenEvent);
    SetEvent(taken);
    Sleep(kHoldMs);
    WriteFileBytes(argv[0], Bytes{'1'});
    ReleaseMutex(lock);
    CloseHandle(taken);
    CloseHandle(lock);
    return 0;
}

TEST(PressLogLock, EveryUserMayTakeTheOneGlobalLock)
{
    {
        kvb::PressLogLock lock;
        EXPECT_TRUE(lock.owned());
    }
    HANDLE global = OpenMutexA(READ_CONTROL | SYNCHRONIZE, FALSE, kPressLogLockName);
    ASSERT_NE(global, nullptr) << "no lock in the global namespace, error " << GetLastError();
    EXPECT_TRUE(EveryoneMayTake(global)) << "Everyone may not take it";
    CloseHandle(global);
}

// A process of other rights made the lock first, and its DACL grants only what taking it
// needs: a change of the log still waits for its holder, neither going on without the
// lock nor taking one of its own.
TEST(PressLogLock, ALockMadeByAProcessOfOtherRightsIsWaitedFor)
{
    kvb::ClosePressLogLock();   // so that the child makes the lock afresh
    const std::string released = TempPath("log_lock_released");
    HANDLE taken = CreateEventA(nullptr, TRUE, FALSE, kTakenEvent);
    ResetEvent(taken);
    Process child = StartSelf("holdforeignlog", "\"" + released + "\"");
    ASSERT_EQ(WaitForSingleObject(taken, 15000), static_cast<DWORD>(WAIT_OBJECT_0)) << "the child never made the lock";
    CloseHandle(taken);
    {
        kvb::PressLogLock lock;
        EXPECT_TRUE(lock.owned()) << "went on without the lock";
        EXPECT_TRUE(FileExists(released)) << "owned a lock while the other process held the log's";
    }
    EXPECT_EQ(child.Wait(10000), 0u);
    DeleteIfPresent(released);
}
