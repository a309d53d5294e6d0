// SPDX-License-Identifier: MIT
// Record maintenance and the database lock: each operation's read-modify-write waits
// for a holder of the lock and so sees what the holder wrote.
#include "regdb/registry.h"
#include "registration/records.h"
#include "support/files.h"
#include "support/processes.h"
#include "support/same_db.h"
#include "support/shared_objects.h"
#include "support/stopwatch.h"
#include "support/test_main.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <functional>

using namespace kt;

namespace {

// Another thread takes the lock, and before it gives it back replaces the file.
struct Holder {
    Bytes replacement;
    double givenBackUs = 0;   // when it was about to give the lock back
    HANDLE taken = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ~Holder() { CloseHandle(taken); }
};

DWORD WINAPI HoldAndReplace(LPVOID arg)
{
    auto* holder = static_cast<Holder*>(arg);
    HANDLE lock = CreateMutexA(nullptr, FALSE, kDbLockName);
    if (WaitForSingleObject(lock, 5000) != WAIT_OBJECT_0)
        return 1;
    SetEvent(holder->taken);
    Sleep(400);
    WriteDb(holder->replacement);
    holder->givenBackUs = NowUs();
    ReleaseMutex(lock);
    CloseHandle(lock);
    return 0;
}

Bytes Db(int16_t defaultApp, uint16_t firstTime, const std::vector<RecordImage>& records)
{
    PrefsImage prefs = UnusualPrefs();
    prefs.defaultApp = defaultApp;
    prefs.firstTimeFlag = firstTime;
    return MakeDb(prefs, records);
}

TEST(RegistryLock, EachOperationSeesWhatTheHolderWrote)
{
    struct Case {
        const char* name;
        Bytes start, replacement;
        std::function<void()> op;
        Bytes expected;
    } cases[] = {
        {"AddRegistry", Db(1, 0, Named({"Alpha"})), Db(1, 0, Named({"Alpha", "Late"})),
         [] { kvb::RegistryRecord r = CallerRecord("Zelkor Quorvane", "z.exe"); AddInSession(r); },
         Db(1, 0, {{"Alpha", "app.exe"}, {"Late", "app.exe"}, {"Zelkor Quorvane", "z.exe", 0, 0, 1}})},
        {"DeleteRegistry", Db(1, 0, Named({"Alpha"})), Db(2, 0, Named({"Late", "Alpha", "Late"})),
         [] { DeleteUnderLock("Late"); }, Db(-1, 1, Named({"Alpha"}))},
        {"CheckDefaultApplication", Db(1, 0, {}), Db(7, 0, Named({"Alpha", "Beta"})),
         [] { CheckDefaultInSession(); }, Db(0, 0, Named({"Alpha", "Beta"}))},
        {"SetZelkorDefault", Db(1, 0, Named({"Alpha"})), Db(1, 0, Named({"Alpha", "Beta", "Zelkor Quorvane"})),
         [] { SetZelkorDefaultInSession("Zelkor Quorvane"); }, Db(2, 0, Named({"Alpha", "Beta", "Zelkor Quorvane"}))},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteDb(c.start);
        Holder holder;
        holder.replacement = c.replacement;
        HANDLE thread = CreateThread(nullptr, 0, HoldAndReplace, &holder, 0, nullptr);
        ASSERT_NE(thread, nullptr);
        ASSERT_EQ(WaitForSingleObject(holder.taken, 5000), WAIT_OBJECT_0);
        c.op();
        const double doneUs = NowUs();
        ASSERT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
        CloseHandle(thread);
        // Whether the call ended after the holder gave the lock back, not how long it
        // took: this thread can wake late to the holder's word on a busy machine.
        EXPECT_GE(doneUs, holder.givenBackUs) << "waited for the holder";
        EXPECT_TRUE(SameDb(ReadDb(), c.expected));
    }
}

constexpr char kGoEvent[] = "kvbt_registry_race_go";
constexpr char kReady[] = "kvbt_registry_race_ready";

std::string OldName(int i) { return "Old " + std::to_string(i); }
std::string NewName(int i) { return "New " + std::to_string(i); }

HANDLE GoEvent()
{
    return CreateEventA(nullptr, TRUE, FALSE, kGoEvent);
}

HANDLE ReadySemaphore()
{
    return CreateSemaphoreA(nullptr, 0, 2, kReady);
}

// A child's start: says it is ready, then waits to be told to go.
bool ReadyAndGo()
{
    HANDLE ready = ReadySemaphore(), go = GoEvent();
    ReleaseSemaphore(ready, 1, nullptr);
    bool going = WaitForSingleObject(go, 15000) == WAIT_OBJECT_0;
    CloseHandle(ready);
    CloseHandle(go);
    return going;
}

} // namespace

// Removes Old 0 .. Old N-1, one call each, once told to go.
KT_CHILD(remove_old)
{
    int n = argc > 0 ? std::atoi(argv[0]) : 0;
    if (!ReadyAndGo())
        return 2;
    for (int i = 0; i < n; ++i)
        DeleteUnderLock(OldName(i).c_str());
    return 0;
}

// Adds New 0 .. New N-1, one call each, once told to go.
KT_CHILD(add_new)
{
    int n = argc > 0 ? std::atoi(argv[0]) : 0;
    if (!ReadyAndGo())
        return 2;
    for (int i = 0; i < n; ++i) {
        kvb::RegistryRecord r = CallerRecord(NewName(i).c_str(), "C:\\new.exe");
        AddInSession(r);
    }
    return 0;
}

namespace {

TEST(RegistryLock, TwoProcessesAddingAndRemovingLoseNothing)
{
    constexpr int kOld = 200, kRemoved = 25, kAdded = 40;
    std::vector<RecordImage> old;
    for (int i = 0; i < kOld; ++i)
        old.push_back({OldName(i), "C:\\old.exe"});
    WriteDb(MakeDb(PrefsImage{}, old));

    HANDLE go = GoEvent(), ready = ReadySemaphore();
    ResetEvent(go);
    Process remover = StartSelf("remove_old", std::to_string(kRemoved));
    Process adder = StartSelf("add_new", std::to_string(kAdded));
    ASSERT_TRUE(remover.started() && adder.started());
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(WaitForSingleObject(ready, 15000), WAIT_OBJECT_0) << "a child never started";
    SetEvent(go);
    EXPECT_EQ(remover.Wait(60000), 0u);
    EXPECT_EQ(adder.Wait(60000), 0u);
    CloseHandle(go);
    CloseHandle(ready);

    // Additions go to the end and removals keep the order, however the two interleave.
    std::vector<std::string> expected;
    for (int i = kRemoved; i < kOld; ++i)
        expected.push_back(OldName(i));
    for (int i = 0; i < kAdded; ++i)
        expected.push_back(NewName(i));
    Bytes after = ReadDb();
    EXPECT_EQ(Names(after), expected);
    EXPECT_EQ(Word(after, kOffCount), expected.size());
    EXPECT_EQ(after.size(), kHeader + kRecord * expected.size());
}

} // namespace
