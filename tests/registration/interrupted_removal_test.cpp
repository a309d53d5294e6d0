// A removal cut short at any moment: a process killed somewhere in UnregisterLaunchApp
// leaves either the old file or the new one, whole, never a mixture or a lost record.
#include "kvbreg32.h"
#include "support/files.h"
#include "support/processes.h"
#include "support/test_main.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <random>

using namespace kt;

namespace {

constexpr char kReady[] = "kvbt_removal_ready";
constexpr int kRecords = 3000;
constexpr int kTrials = 40;
constexpr unsigned kSeed = 20240611;
// Index of the default record in the file that Original builds; WithoutRecord treats the removal
// of this one record differently.
constexpr int16_t kDefault = 5;

std::string Name(int i)
{
    char name[16];
    std::snprintf(name, sizeof name, "App%04d", i);
    return name;
}

Bytes Original()
{
    PrefsImage prefs;
    prefs.defaultApp = kDefault;
    prefs.word6 = 5;
    std::vector<RecordImage> records;
    for (int i = 0; i < kRecords; ++i)
        records.push_back({Name(i), "C:\\Apps\\" + Name(i) + "\\app.exe", static_cast<uint32_t>(i), 0, 1});
    return MakeDb(prefs, records);
}

// Builds the expected bytes without calling the library: the header and the records before the
// victim, then those after it. For victim 1234 the kRecord bytes at kHeader + kRecord * 1234 drop
// out and the count becomes 2999.
Bytes WithoutRecord(const Bytes& original, int victim)
{
    Bytes file(original.begin(), original.begin() + kHeader + kRecord * victim);
    file.insert(file.end(), original.begin() + kHeader + kRecord * (victim + 1), original.end());
    PutWord(file, kOffCount, kRecords - 1);
    PutWord(file, kOffFirstTime, 1);
    // Only removing record 5 itself resets the default to -1. Removing record 2 leaves the stored
    // 5 as it is, although later records move down by one.
    PutWord(file, kOffDefault, static_cast<uint16_t>(victim == kDefault ? -1 : kDefault));
    return file;
}

} // namespace

// Says it is about to remove, then removes.
KT_CHILD(remove)
{
    if (argc < 1)
        return 2;
    HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, kReady);
    if (!ready)
        return 3;
    // Signalled just before the call, so that the parent's delay counts from the removal and not
    // from process start.
    SetEvent(ready);
    CloseHandle(ready);
    return UnregisterLaunchApp(argv[0]) ? 0 : 4;
}

namespace {

class InterruptedRemoval : public testing::Test {
protected:
    // Made before any child starts, because the child only opens the event and returns 3 if it is
    // not there.
    void SetUp() override { ready_ = CreateEventA(nullptr, TRUE, FALSE, kReady); }
    void TearDown() override { CloseHandle(ready_); }

    // Starts a removal and returns once the child is about to call.
    Process StartRemoval(int victim)
    {
        // A manual-reset event stays set after the previous trial; without this the wait would
        // return before the new child is ready.
        ResetEvent(ready_);
        Process child = StartSelf("remove", Name(victim));
        EXPECT_EQ(WaitForSingleObject(ready_, 15000), WAIT_OBJECT_0) << "the child never got going";
        return child;
    }

    HANDLE ready_ = nullptr;
};

TEST_F(InterruptedRemoval, TheFileIsTheOldOneOrTheNewOne)
{
    const Bytes original = Original();

    // An uninterrupted removal first, to know how long one takes.
    WriteDb(original);
    Process whole = StartRemoval(1234);
    DWORD start = GetTickCount();
    ASSERT_EQ(whole.Wait(30000), 0u);
    const DWORD took = GetTickCount() - start;
    ASSERT_EQ(ReadDb(), WithoutRecord(original, 1234));

    // Reaches past the measured time, so some kills may come after the end: 40 ms gives 40 + 10 +
    // 5 = 55. The 5 keeps a range even when the coarse tick count measures 0.
    const DWORD spread = took + took / 4 + 5;
    std::printf("seed %u, %d trials, kills 0..%lu ms into a removal of about %lu ms\n", kSeed, kTrials,
                static_cast<unsigned long>(spread), static_cast<unsigned long>(took));
    // The fixed seed repeats the victims from run to run; the delays also depend on the measured
    // spread.
    std::mt19937 random(kSeed);
    int untouched = 0, removed = 0;
    for (int trial = 0; trial < kTrials; ++trial) {
        const int victim = static_cast<int>(random() % kRecords);
        const DWORD delay = random() % (spread + 1);
        SCOPED_TRACE("trial " + std::to_string(trial) + ": " + Name(victim) + " killed after " +
                     std::to_string(delay) + " ms");
        WriteDb(original);
        Process child = StartRemoval(victim);
        Sleep(delay);
        child.Kill();
        // The child must be gone before the file is read. Its exit code may be that of a kill or
        // of a finished removal.
        ASSERT_NE(child.Wait(10000), kExitTimedOut);

        const Bytes after = ReadDb();
        if (after == original) {
            ++untouched;
        } else if (after == WithoutRecord(original, victim)) {
            ++removed;
        } else {
            ADD_FAILURE() << "damaged: " << after.size() << " bytes, count " << Word(after, kOffCount);
            break;
        }
    }
    std::printf("old file %d times, new file %d times\n", untouched, removed);
}

} // namespace
