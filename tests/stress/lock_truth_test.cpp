// SPDX-License-Identifier: MIT
// A call that changes the file writes only while it owns the database lock, whatever
// keeps the lock from it: a long queue of callers, a holder that stops, another program
// holding the file without sharing it, or the lock's name taken for a while by another
// kind of object (no lock at all). Every call says truthfully what it did: after all of them the file holds
// each name a call stored and none a call said it did not, lacks each name a removal
// removed and keeps each one a removal said it could not, and holds every other record
// once. No call waits past its bound.
//
// Both build trees run this program. In the 64-bit tree, told where the 32-bit programs
// are (KVB_X86_BIN), every other child is the 32-bit copy of it, with the 32-bit DLL.
#include "kvbreg32.h"
#include "stress/call_results.h"
#include "stress/children.h"
#include "stress/db_images.h"
#include "stress/sync.h"
#include "support/files.h"
#include "support/same_db.h"
#include "support/shared_objects.h"
#include "support/stopwatch.h"
#include "support/test_main.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace kt;

namespace {

constexpr DWORD kStartMs = 60000;   // for a group of children to be ready
constexpr DWORD kWorkMs = 120000;   // for a group of children to do their work

std::string Numbered(const char* prefix, int i)
{
    char name[40];
    std::snprintf(name, sizeof name, "%s %05d", prefix, i);
    return name;
}

// Caller i installs one name of its own and removes another of its own, which the
// starting file holds; the rest of the file is records no call names.
std::string InstalledName(int i) { return Numbered("Truth New", i); }
std::string RemovedName(int i) { return Numbered("Truth Old", i); }
std::string UntouchedName(int i) { return Numbered("Truth Keep", i); }
// The one call an early caller makes before the others are let go.
std::string EarlyName(int i) { return Numbered("Truth Early", i); }
bool IsEarly(const CallResult& call) { return call.name.compare(0, 11, "Truth Early") == 0; }
std::string PathOf(const std::string& name) { return "C:\\Apps\\" + name + ".exe"; }

std::string FileNameOf(const std::string& path)
{
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Child number `index`: the 32-bit copy of this program for every odd one when the
// 32-bit programs are at hand, this program otherwise.
std::string ProgramFor(int index)
{
    const std::string x86 = X86Bin();
    return !x86.empty() && index % 2 == 1 ? x86 + "\\" + FileNameOf(ExePath()) : ExePath();
}

Process StartChild(int index, const std::string& role, const std::string& args)
{
    return StartRole(ProgramFor(index), role, args);
}

// A starting file of `untouched` records no call names, with the `callers` names to be
// removed spread among them.
Bytes StartingFile(int untouched, int callers, std::vector<std::string>& untouchedNames)
{
    std::vector<Bytes> records;
    records.reserve(untouched + callers);
    const int every = untouched / (callers + 1) + 1;
    for (int i = 0, removed = 0; i < untouched; ++i) {
        if (i % every == every - 1 && removed < callers) {
            records.push_back(RecordBytes({RemovedName(removed), PathOf(RemovedName(removed)), 0, 0, 1}));
            ++removed;
        }
        untouchedNames.push_back(UntouchedName(i));
        records.push_back(RecordBytes({UntouchedName(i), PathOf(UntouchedName(i)), 0, 0, 1}));
    }
    for (int removed = static_cast<int>(records.size()) - untouched; removed < callers; ++removed)
        records.push_back(RecordBytes({RemovedName(removed), PathOf(RemovedName(removed)), 0, 0, 1}));
    PrefsImage prefs;
    prefs.defaultApp = 0;
    prefs.firstTimeFlag = 1;
    return DbOf(prefs, records);
}

// What keeps the lock from the callers, started before them and let go with them.
struct Obstacle {
    const char* role = nullptr;   // none: the callers alone
    std::string args;             // after the starting line's name
};

struct Crowd {
    int untouched;   // records no call names
    int processes;   // caller processes
    int threads;     // callers in each, each one install and one removal
    Obstacle obstacle;
    // The obstacle gives way well within the calls' bound, and the callers are few: each
    // call waits for it and then does its work.
    bool everyCallDone;
    // The first `early` processes start while an event holds the lock's global name, and
    // each makes one installation then; the event ends before the others start.
    int early = 0;
};

class LockTruth : public testing::Test {
protected:
    void SetUp() override
    {
        RemoveDb();
        if (X86Bin().empty())
            return;
        // The two bitnesses side by side: a child of each kind is really of its kind.
        DWORD own = 0, other = 0;
        ASSERT_TRUE(GetBinaryTypeA(ProgramFor(0).c_str(), &own)) << ProgramFor(0);
        ASSERT_TRUE(GetBinaryTypeA(ProgramFor(1).c_str(), &other)) << ProgramFor(1);
        EXPECT_EQ(own, static_cast<DWORD>(SCS_64BIT_BINARY));
        EXPECT_EQ(other, static_cast<DWORD>(SCS_32BIT_BINARY));
    }
    void TearDown() override
    {
        RemoveDb();
        for (const auto& path : results_)
            DeleteIfPresent(path);
    }

    // Starts the obstacle and the callers on `run`'s starting file, lets them go at once,
    // and holds the file they leave against what each call said.
    void RunCallers(const Crowd& run)
    {
        std::vector<std::string> untouched;
        WriteDb(StartingFile(run.untouched, run.processes * run.threads, untouched));
        StartingLine line(UniqueName("truth"));
        StartingLine earlyLine(UniqueName("early"));
        Process obstacle;
        if (run.obstacle.role) {
            obstacle = StartChild(1, run.obstacle.role, line.name() + " " + run.obstacle.args);
            ASSERT_TRUE(obstacle.started()) << run.obstacle.role;
        }
        std::unique_ptr<NamedEvent> squatter;
        if (run.early) {
            SetLastError(0);
            squatter.reset(new NamedEvent(kDbLockName));
            DWORD error = GetLastError();
            ASSERT_TRUE(squatter->ok()) << "error " << error << ": is the lock of that name still open somewhere?";
            ASSERT_NE(error, static_cast<DWORD>(ERROR_ALREADY_EXISTS)) << "an event of that name is there already";
        }
        std::vector<Process> callers;
        for (int p = 0; p < run.processes; ++p) {
            // The early ones have made their call before the event ends and the others start.
            if (p == run.early && squatter) {
                ASSERT_TRUE(earlyLine.ReleaseWhenReady(run.early, kStartMs)) << "the early callers' first calls";
                squatter.reset();
            }
            results_.push_back(TempPath("calls"));
            callers.push_back(StartChild(p, "call", line.name() + " \"" + results_.back() + "\" " +
                                         std::to_string(p * run.threads) + " " + std::to_string(run.threads) +
                                         (p < run.early ? " " + earlyLine.name() : std::string())));
            EXPECT_TRUE(callers.back().started()) << "caller " << p;
        }
        ASSERT_TRUE(line.ReleaseWhenReady(run.processes + (run.obstacle.role ? 1 : 0), kStartMs));
        Stopwatch all;
        std::vector<DWORD> codes = WaitAll(callers, kWorkMs);
        DWORD callersMs = all.Ms();
        for (size_t p = 0; p < codes.size(); ++p)
            EXPECT_EQ(codes[p], 0u) << "caller " << p << " ended with " << DescribeExit(codes[p]);
        if (run.obstacle.role) {
            DWORD code = obstacle.Wait(kWorkMs);
            if (code == kExitTimedOut)
                obstacle.Kill();
            EXPECT_EQ(code, 0u) << run.obstacle.role << " ended with " << DescribeExit(code);
        }

        std::vector<CallResult> calls;
        for (size_t p = 0; p < results_.size(); ++p)
            EXPECT_TRUE(ReadCallResults(results_[p], calls)) << "caller " << p << " left no results";
        EXPECT_EQ(calls.size(), static_cast<size_t>(2 * run.processes * run.threads + run.early));
        std::printf("[ calls    ] %s; all callers in %lu ms\n", CallSummary(calls).c_str(),
                    static_cast<unsigned long>(callersMs));
        std::fflush(stdout);
        for (const auto& disagreement : Disagreements(ReadDb(), untouched, calls))
            ADD_FAILURE() << disagreement;
        int past = 0, failed = 0, stored = 0;
        for (const auto& call : calls) {
            if (call.ms > kSetupBoundMs + kNoHangMs && past++ < 5)
                ADD_FAILURE() << CallLine(call) << ": past its bound";
            // While another kind of object holds the lock's name there is no lock at all.
            if (IsEarly(call)) {
                if (call.ok && stored++ < 5)
                    ADD_FAILURE() << CallLine(call) << ": stored while the lock's name was another object's";
                continue;
            }
            if (run.everyCallDone && !call.ok && failed++ < 5)
                ADD_FAILURE() << CallLine(call) << ": failed, though the lock was to be had within its bound";
        }
    }

private:
    std::vector<std::string> results_;
};

// One caller of the "call" role: its index, the event that lets it go, whether the test
// let the callers go (else they call nothing), and its two calls.
struct Caller {
    int index = 0;
    HANDLE go = nullptr;
    const bool* released = nullptr;
    CallResult calls[2];
};

DWORD WINAPI CallerThread(LPVOID p)
{
    Caller& c = *static_cast<Caller*>(p);
    if (WaitForSingleObject(c.go, kStartMs) != WAIT_OBJECT_0 || !*c.released)
        return 1;
    for (int step = 0; step < 2; ++step) {
        CallResult& call = c.calls[step];
        call.kind = (step == 0) == (c.index % 2 == 0) ? CallKind::Install : CallKind::Remove;
        call.name = call.kind == CallKind::Install ? InstalledName(c.index) : RemovedName(c.index);
        Stopwatch took;
        if (call.kind == CallKind::Install)
            call.ok = InstallLaunchApp(call.name.c_str(), PathOf(call.name).c_str()) == ScannerButton();
        else
            call.ok = UnregisterLaunchApp(call.name.c_str()) == TRUE;
        call.ms = took.Ms();
    }
    return 0;
}

} // namespace

// Callers FIRST .. FIRST+THREADS-1, one thread each, all let go at once with the starting
// line: an even one installs its name and then removes its other one, an odd one the
// other way round. Writes each call's result to RESULTS. Given EARLY_LINE, the process
// first installs one name of its own (EarlyName(FIRST)) and reports at that line.
// args: LINE RESULTS FIRST THREADS [EARLY_LINE]
KT_CHILD(call)
{
    if (argc < 4)
        return 2;
    const int first = std::atoi(argv[2]), threads = std::atoi(argv[3]);
    if (threads < 1 || threads > MAXIMUM_WAIT_OBJECTS)
        return 3;
    std::vector<CallResult> results;
    if (argc > 4) {
        CallResult early;
        early.name = EarlyName(first);
        Stopwatch took;
        early.ok = InstallLaunchApp(early.name.c_str(), PathOf(early.name).c_str()) == ScannerButton();
        early.ms = took.Ms();
        results.push_back(early);
        if (!StartingLine::ReadyAndWait(argv[4], kStartMs))
            return 7;
    }
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    bool released = false;
    std::vector<Caller> callers(threads);
    std::vector<HANDLE> running;
    for (int t = 0; t < threads; ++t) {
        callers[t].index = first + t;
        callers[t].go = go;
        callers[t].released = &released;
        HANDLE h = go ? CreateThread(nullptr, 0, CallerThread, &callers[t], 0, nullptr) : nullptr;
        if (!h)
            break;
        running.push_back(h);
    }
    // Every thread started waits for the go, also when the line is never crossed; then
    // it calls nothing.
    released = static_cast<int>(running.size()) == threads && StartingLine::ReadyAndWait(argv[0], kStartMs);
    if (go)
        SetEvent(go);
    bool ended = running.empty() ||
                 WaitForMultipleObjects(static_cast<DWORD>(running.size()), running.data(), TRUE, kWorkMs) ==
                     WAIT_OBJECT_0;
    for (HANDLE h : running)
        CloseHandle(h);
    if (go)
        CloseHandle(go);
    if (!released)
        return 4;
    if (!ended)
        return 5;   // a call that never returned
    for (const auto& c : callers)
        results.insert(results.end(), c.calls, c.calls + 2);
    return WriteCallResults(argv[1], results) ? 0 : 6;
}

// A holder that stops with the lock, as a hung process or one stopped in a debugger
// does: takes the lock of that name before the line and keeps it HOLD_MS after it.
// Nobody writes the file meanwhile. args: LINE LOCK_NAME HOLD_MS
KT_CHILD(hold_lock)
{
    if (argc < 3)
        return 2;
    HANDLE lock = CreateMutexA(nullptr, FALSE, argv[1]);
    if (!lock)
        return 3;
    DWORD wait = WaitForSingleObject(lock, kStartMs);
    if (wait != WAIT_OBJECT_0 && wait != WAIT_ABANDONED)
        return 4;
    const Bytes before = ReadDb();
    bool released = StartingLine::ReadyAndWait(argv[0], kStartMs);
    if (released)
        Sleep(std::strtoul(argv[2], nullptr, 10));
    const Bytes after = ReadDb();
    ReleaseMutex(lock);
    CloseHandle(lock);
    if (!released)
        return 5;
    if (after != before) {
        std::printf("hold_lock: written while the lock was held: %s\n", DbDifference(after, before).c_str());
        std::fflush(stdout);
        return 10;
    }
    return 0;
}

// Another program that holds the file without sharing it, from before the line until
// HOLD_MS after it. args: LINE HOLD_MS
KT_CHILD(hold_file)
{
    if (argc < 2)
        return 2;
    HANDLE file = CreateFileA(RegDbPath().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 3;
    bool released = StartingLine::ReadyAndWait(argv[0], kStartMs);
    if (released)
        Sleep(std::strtoul(argv[1], nullptr, 10));
    CloseHandle(file);
    return released ? 0 : 5;
}

// 512 callers in eight processes on a file of 64,512 records, nothing else running: the
// last of the queue waits for the lock several seconds. The records stay below the most
// a count can say (65,535) even when every install comes before every removal.
TEST_F(LockTruth, AQueueOfCallersOnALargeFile)
{
    RunCallers({64000, 8, 64, {}, false});
}

// A holder of the lock stops for 7.5 s, longer than any wait of a library that went on
// without the lock and within the callers' bound (10 s), with room for a slow machine:
// they wait for it, and nothing is written while it holds the lock.
TEST_F(LockTruth, AHolderThatStopsWithTheLock)
{
    RunCallers({1000, 4, 4, {"hold_lock", std::string(kDbLockName) + " 7500"}, true});
}

// Another program holds the file without sharing it for 6.5 s: the caller that owns the
// lock waits for the file, and the others for the lock, within their bound.
TEST_F(LockTruth, AnotherProgramHoldsTheFileUnshared)
{
    RunCallers({2000, 4, 4, {"hold_file", "6500"}, true});
}

// Another program holds the lock's name with an event while two callers (one of each
// bitness where both are at hand) make their first call, and ends it before two more
// start: there is no lock while the event holds the name, so those first calls store
// nothing, and once it ends every process, the early ones too, shares the one lock.
TEST_F(LockTruth, TheLockNameTakenByAnEventForAWhile)
{
    RunCallers({3000, 4, 16, {}, true, 2});
}
