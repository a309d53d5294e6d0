// SPDX-License-Identifier: MIT
// A process killed at any moment of a call that rewrites the database, on a database of
// thousands of records: the file it leaves is always one the call could have left whole
// (for a removal moved over the file: exactly the old file or exactly the new one), and
// the next call finishes the work.
#include "kvbreg32.h"
#include "stress/children.h"
#include "stress/db_images.h"
#include "stress/killed_file.h"
#include "stress/seed.h"
#include "stress/sync.h"
#include "support/files.h"
#include "support/same_db.h"
#include "support/shared_objects.h"
#include "support/test_main.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

using namespace kt;

namespace {

constexpr int kRecords = 3000;
constexpr int kTimingRuns = 3;
constexpr int16_t kDefaultApp = 5;   // never the record a call removes
constexpr char kNewName[] = "Crash Newcomer";
constexpr char kNewPath[] = "C:\\Apps\\newcomer.exe";

std::string AppName(int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "Crash App %04d", i);
    return name;
}

// In a folder that does not exist: starting it fails and the dispatch unregisters it.
std::string AppPath(int i)
{
    char path[48];
    std::snprintf(path, sizeof path, "C:\\nowhere\\crash%04d.exe", i);
    return path;
}

// Removal and launch set these; the starting file already has them, so that a whole
// call changes exactly the bytes it exists to change.
PrefsImage StartingPrefs()
{
    PrefsImage prefs;
    prefs.defaultApp = kDefaultApp;
    prefs.firstTimeFlag = 1;
    prefs.word6 = 0x1234;
    return prefs;
}

std::vector<Bytes> StartingRecords(uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<Bytes> records;
    for (int i = 0; i < kRecords; ++i) {
        Bytes record = WornRecord(rng, AppName(i), AppPath(i));
        std::fill(record.begin() + kRecWnd, record.begin() + kRecWnd + 4, 0);   // never a live window
        records.push_back(record);
    }
    return records;
}

// The file once the killed process has really gone. Under Wine the process counts as
// ended as soon as it is told to stop, while a write it had begun still runs to its
// end; a file read at that moment is half old, half new.
Bytes SettledDb()
{
    Bytes last = ReadDb();
    for (int i = 0; i < 100; ++i) {
        Sleep(20);
        Bytes now = ReadDb();
        if (now == last)
            return now;
        last = now;
    }
    ADD_FAILURE() << "the file never stopped changing after the kill";
    return last;
}

// Every other kill falls anywhere in the call; the others fall in its last milliseconds,
// where a call that first waits (for the file to be let go) does its writing.
double KillDelayUs(std::mt19937& rng, double callUs, int trial)
{
    const double tail = std::min(callUs, 3000.0);
    if (trial % 2 == 0)
        return std::uniform_real_distribution<double>(0, 1.2 * callUs)(rng);
    return std::uniform_real_distribution<double>(callUs - tail, callUs + 0.1 * tail)(rng);
}

// One call of the library as a child process makes it: what it works on, and what the
// whole call leaves.
struct CrashCase {
    const char* name;
    const char* call;   // the child's argument
    // Another process keeps the file open meanwhile, as a reader that does not share
    // deletion would, so that a removal cannot move a new file over it and rewrites it
    // in place.
    bool fileHeldOpen;
    KilledCall (*expect)(const std::vector<Bytes>& records, int target);
    int trials;   // kills, each at a moment of its own
    // What the kill may leave is exactly the old file or exactly the new one: the new
    // contents are built beside the file and moved over it in one step.
    bool oldOrNew;
};

Bytes Done(const KilledCall& call)
{
    std::vector<Bytes> records = call.originals;
    if (call.removed >= 0)
        records.erase(records.begin() + call.removed);
    if (!call.appended.empty())
        records.push_back(call.appended);
    Bytes file = DbOf(PrefsImage{}, records);
    std::copy(call.endPrefs.begin(), call.endPrefs.end(), file.begin() + 2);
    return file;
}

KilledCall Removal(const std::vector<Bytes>& records, int target)
{
    Bytes prefs = PrefsBytes(MakeDb(StartingPrefs(), {}));
    return {records, target, {}, prefs, prefs};
}

KilledCall Addition(const std::vector<Bytes>& records, int)
{
    Bytes prefs = PrefsBytes(MakeDb(StartingPrefs(), {}));
    return {records, -1, RecordBytes({kNewName, kNewPath, 0, 0, 1}), prefs, prefs};
}

// The dispatch records the launch, then finds the program missing and unregisters it.
KilledCall FailedLaunch(const std::vector<Bytes>& records, int target)
{
    PrefsImage launched = StartingPrefs();
    launched.launchPending = 1;
    launched.launchAppPath = AppPath(target);
    return {records, target, {}, PrefsBytes(MakeDb(StartingPrefs(), {})), PrefsBytes(MakeDb(launched, {}))};
}

// The file held open, a removal rewrites it in place and a kill may leave it part-way
// (still a database: see Damage); an installation appends, a launch writes in place.
const CrashCase kCases[] = {
    {"unregister", "unregister", false, Removal, 40, true},
    {"unregister_file_held_open", "unregister", true, Removal, 30, false},
    {"install", "install", false, Addition, 30, false},
    {"launch", "launch", false, FailedLaunch, 30, false},
};

} // namespace

// Signals when it is about to call and when the call has returned, then waits to be killed.
// args: CALL NAME EVENT_NAME
KT_CHILD(crashcall)
{
    if (argc < 3)
        return 2;
    NamedEvent calling(std::string(argv[2]) + "_calling"), called(std::string(argv[2]) + "_called");
    std::string call = argv[0], name = argv[1];
    std::replace(name.begin(), name.end(), '_', ' ');
    calling.Set();
    if (call == "unregister")
        UnregisterLaunchApp(name.c_str());
    else if (call == "install")
        InstallLaunchApp(name.c_str(), kNewPath);
    else if (call == "launch")
        LaunchApplication(name.c_str());
    else if (call == "poll")
        CheckPollingState();
    else
        return 3;
    called.Set();
    Sleep(30000);
    return 0;
}

// Holds the file open, as a reader that does not share deletion does (an earlier version
// of the library, another program), until it is killed.
// args: EVENT_NAME
KT_CHILD(holdfile)
{
    if (argc < 1)
        return 2;
    NamedEvent holding(argv[0]);
    HANDLE file = CreateFileA(RegDbPath().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 3;
    holding.Set();
    Sleep(30000);
    CloseHandle(file);
    return 0;
}

class Crash : public testing::TestWithParam<CrashCase> {
protected:
    void SetUp() override { seed_ = TestSeed(20240611); }
    void TearDown() override
    {
        // A killed child's handles can outlive it for a moment on a busy machine, and a
        // file it holds cannot go yet: the next case must not start on what this one
        // left, so the files are dropped until they are gone, and the case fails if they
        // never go.
        bool gone = WaitUntil([] {
            RemoveDb();
            return DeleteFilesBesideDb() && !FileExists(RegDbPath());
        }, kNoHangMs);
        EXPECT_TRUE(gone) << "the database or a file beside it could not be removed after the case";
        ResetLaunchEvent();
    }

    struct Run {
        bool finished;
        double callUs;   // from the call's start to its return, when it finished
    };

    // Starts the child on the starting file (or on what the last child left, when there
    // is none) and kills it `killAfterUs` after it starts the call; never, when negative:
    // then it runs the call to its end first.
    Run RunChild(const Bytes* starting, const std::string& name, double killAfterUs)
    {
        // What the last killed child left beside the file stays there: the next call
        // is the one to clean it up.
        if (starting)
            WriteDb(*starting);
        ResetLaunchEvent();
        Process holder;
        if (GetParam().fileHeldOpen) {
            std::string holding = UniqueName("holding");
            NamedEvent held(holding);
            holder = StartSelf("holdfile", holding);
            EXPECT_TRUE(held.Wait(20000)) << "the file was never held open";
        }
        std::string events = UniqueName("crash");
        NamedEvent calling(events + "_calling"), called(events + "_called");
        std::string arg = name;
        std::replace(arg.begin(), arg.end(), ' ', '_');
        Process child = StartSelf("crashcall", std::string(GetParam().call) + " " + arg + " " + events);
        EXPECT_TRUE(child.started());
        bool started = calling.Wait(20000);
        EXPECT_TRUE(started) << "the child never reached the call";
        double start = NowUs();
        if (killAfterUs >= 0)
            SpinUs(killAfterUs);
        else
            EXPECT_TRUE(called.Wait(20000)) << "the call never returned";
        double end = NowUs();
        TerminateProcess(child.handle(), 99);
        EXPECT_NE(child.Wait(10000), kExitTimedOut) << "the killed child did not end";
        bool finished = called.IsSet();
        holder.Kill();
        return {finished, end - start};
    }

    uint32_t seed_ = 0;
};

TEST_P(Crash, AKilledCallLeavesAWholeFile)
{
    const CrashCase& c = GetParam();
    std::mt19937 rng(seed_);
    const std::vector<Bytes> records = StartingRecords(seed_);
    const Bytes starting = DbOf(StartingPrefs(), records);
    auto targetFor = [&] { return 100 + static_cast<int>(rng() % (kRecords - 200)); };
    auto nameFor = [&](int target) { return std::string(c.call) == "install" ? std::string(kNewName) : AppName(target); };

    // How long the whole call takes, so that the kills land all across it.
    std::vector<double> durations;
    for (int i = 0; i < kTimingRuns; ++i) {
        int target = targetFor();
        Run run = RunChild(&starting, nameFor(target), -1);
        ASSERT_TRUE(run.finished);
        EXPECT_TRUE(SameDb(ReadDb(), Done(c.expect(records, target)))) << "a call left to run does the whole work";
        durations.push_back(run.callUs);
    }
    std::sort(durations.begin(), durations.end());
    const double callUs = durations[durations.size() / 2];
    std::printf("[ timing   ] %s on %d records: %.0f us (of %.0f..%.0f)\n", c.name, kRecords, callUs,
                durations.front(), durations.back());

    std::map<std::string, std::pair<int, int>> states;   // killed during the call, after it
    int target = 0;
    for (int trial = 0; trial < c.trials; ++trial) {
        target = targetFor();
        double killAfterUs = KillDelayUs(rng, callUs, trial);
        SCOPED_TRACE("trial " + std::to_string(trial) + ", record " + std::to_string(target) + ", killed after " +
                     std::to_string(static_cast<int>(killAfterUs)) + " us");
        Run run = RunChild(&starting, nameFor(target), killAfterUs);
        Bytes left = SettledDb();
        KilledCall expected = c.expect(records, target);
        std::string damage = Damage(left, expected);
        if (!damage.empty()) {
            ADD_FAILURE() << "a damaged file" << (run.finished ? " after the call returned" : "") << ": " << damage;
            continue;
        }
        if (run.finished) {
            EXPECT_TRUE(SameDb(left, Done(expected))) << "the call returned, so its work is all in the file";
        }
        if (c.oldOrNew && left != starting && left != Done(expected))
            ADD_FAILURE() << "neither the old file nor the new one: " << DbDifference(left, Done(expected));
        auto& tally = states[StateName(left, expected)];
        ++(run.finished ? tally.second : tally.first);
    }
    for (const auto& state : states)
        std::printf("[ outcome  ] %s: %s %d times during the call, %d after it\n", c.name, state.first.c_str(),
                    state.second.first, state.second.second);

    // After the last kill, whatever it left (a file beside the database included), the
    // same call run to its end completes the work at once: the lock the killed process
    // held does not hold it up.
    const KilledCall last = c.expect(records, target);
    // The call alone is timed: starting the child can take seconds on a busy machine.
    Run run = RunChild(nullptr, nameFor(target), -1);
    EXPECT_TRUE(run.finished);
    EXPECT_LT(run.callUs, kNoHangMs * 1e3) << "the next call waited for the dead process's lock";
    Bytes after = ReadDb();
    EXPECT_TRUE(SameDb(after, Done(last)));
    EXPECT_EQ(WhatIsLeftBesideDb(), "") << "the finished call leaves nothing beside the file";
}

INSTANTIATE_TEST_SUITE_P(Calls, Crash, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<CrashCase>& info) { return std::string(info.param.name); });

namespace {

// The creation files a killed first use may leave beside the database; deleted here.
int RemoveCreationLeftovers()
{
    int found = 0;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((WindowsDir() + "\\AUTOLNCH.*-*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    do {
        DeleteIfPresent(WindowsDir() + "\\" + data.cFileName);
        ++found;
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return found;
}

// A child's first use by `call` ("install" or "poll"), killed killAfterUs after it began
// (run to its end when negative); how long it ran before the kill, in microseconds.
double RunFirstUse(const char* call, double killAfterUs)
{
    std::string events = UniqueName("firstuse");
    NamedEvent calling(events + "_calling"), called(events + "_called");
    Process child = StartSelf("crashcall", std::string(call) + " Crash_Newcomer " + events);
    EXPECT_TRUE(calling.Wait(20000)) << "the child never reached the call";
    double start = NowUs();
    if (killAfterUs >= 0)
        SpinUs(killAfterUs);
    else
        EXPECT_TRUE(called.Wait(20000)) << "the call never returned";
    double took = NowUs() - start;
    TerminateProcess(child.handle(), 99);
    EXPECT_NE(child.Wait(10000), kExitTimedOut);
    return took;
}

} // namespace

// First use killed at any moment: the file is missing or whole, never shorter than its
// header nor without its initial Preferences, and the next installation completes.
TEST(CrashFirstUse, AKilledCreationLeavesNoFileOrAWholeOne)
{
    const uint32_t seed = TestSeed(20261225);
    std::mt19937 rng(seed);
    constexpr int kCreationTrials = 40;
    const Bytes initial = InitialDb();
    auto runInstall = [](double killAfterUs) { return RunFirstUse("install", killAfterUs); };
    RemoveDb();
    const double callUs = runInstall(-1);
    std::map<std::string, int> states;
    int leftovers = 0;
    for (int trial = 0; trial < kCreationTrials; ++trial) {
        RemoveDb();
        double killAfterUs = std::uniform_real_distribution<double>(0, 1.2 * callUs)(rng);
        SCOPED_TRACE("trial " + std::to_string(trial) + ", killed after " + std::to_string(int(killAfterUs)) + " us");
        runInstall(killAfterUs);
        Bytes left = SettledDb();
        leftovers += RemoveCreationLeftovers();
        if (left.empty() && !FileExists(RegDbPath())) {
            ++states["no file"];
            continue;
        }
        ASSERT_GE(left.size(), kHeader) << "a file shorter than its header";
        // A kill after the creation, between the installation's record and its count,
        // leaves that one record past the count, as for any killed append.
        const bool pastCount = left.size() == kHeader + kRecord * (Word(left, kOffCount) + 1);
        EXPECT_TRUE(LengthMatchesCount(left) || pastCount) << DbDifference(left, initial);
        EXPECT_TRUE(std::equal(initial.begin() + kOffPolling, initial.begin() + kOffDefault, left.begin() + kOffPolling))
            << "PollingState of a new file";
        EXPECT_TRUE(std::equal(initial.begin() + 10, initial.begin() + 16, left.begin() + 10))
            << "the unnamed words of a new file";
        ++states[std::string(Word(left, kOffCount) ? "installed" : "created") +
                 (pastCount ? ", a record past the count" : "")];
    }
    for (const auto& s : states)
        std::printf("[ outcome  ] first use: %s %d times\n", s.first.c_str(), s.second);
    std::printf("[ outcome  ] first use: %d creation files left beside the database by a kill\n", leftovers);
    runInstall(-1);
    DbView db = Parse(ReadDb());
    ASSERT_EQ(db.records.size(), 1u);
    EXPECT_EQ(db.records[0].name, kNewName);
    EXPECT_EQ(RemoveCreationLeftovers(), 0) << "a finished call leaves nothing beside the file";
    RemoveDb();
}

// First use killed again and again, each kill left where it fell: the files a killed
// creation built beside the database, and a database created or not. Once a first use runs
// to its end, it has deleted them under the lock: the file is whole, and nothing of the
// dead processes, nor of its own, lies beside it.
TEST(CrashFirstUse, AFirstUseAfterKilledOnesLeavesNothingBesideTheFile)
{
    const uint32_t seed = TestSeed(20261226);
    std::mt19937 rng(seed);
    constexpr int kRounds = 100;
    // A reader's first use and an installation's, in turn.
    const char* const kCalls[] = {"poll", "install"};
    auto runCall = [](const char* call, double killAfterUs) { return RunFirstUse(call, killAfterUs); };
    auto removeDb = [] {
        EXPECT_TRUE(WaitUntil([] {
            RemoveDb();
            return !FileExists(RegDbPath());
        }, kNoHangMs)) << "the database could not be removed";
    };
    ASSERT_TRUE(DeleteFilesBesideDb());
    double callUs[2];
    for (int i = 0; i < 2; ++i) {
        removeDb();
        callUs[i] = runCall(kCalls[i], -1);
    }
    for (int round = 0; round < kRounds; ++round) {
        const int which = round % 2;
        removeDb();
        double killAfterUs = std::uniform_real_distribution<double>(0, 1.2 * callUs[which])(rng);
        SCOPED_TRACE(std::string(kCalls[which]) + ", round " + std::to_string(round) + ", killed after " +
                     std::to_string(static_cast<int>(killAfterUs)) + " us");
        runCall(kCalls[which], killAfterUs);
        SettledDb();
    }
    std::printf("[ outcome  ] first use killed %d times: %d files left beside the database\n", kRounds,
                static_cast<int>(FilesBesideDb().size()));
    removeDb();
    runCall("install", -1);
    const Bytes db = ReadDb();
    ASSERT_GE(db.size(), kHeader) << "a file shorter than its header";
    EXPECT_TRUE(LengthMatchesCount(db)) << db.size() << " bytes for a count of " << Word(db, kOffCount);
    DbView view = Parse(db);
    ASSERT_EQ(view.records.size(), 1u);
    EXPECT_EQ(view.records[0].name, kNewName);
    EXPECT_EQ(WhatIsLeftBesideDb(), "");
    removeDb();
    EXPECT_TRUE(DeleteFilesBesideDb());
}
