// SPDX-License-Identifier: MIT
// Several processes using the database at the same moment: no record and no setting
// is lost, and every record nobody touched stays as it was, byte for byte.
#include "kvbreg32.h"
#include "stress/children.h"
#include "stress/db_images.h"
#include "stress/seed.h"
#include "stress/sync.h"
#include "support/era.h"
#include "support/files.h"
#include "support/same_db.h"
#include "support/shared_objects.h"
#include "support/still_image_list.h"
#include "support/test_main.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>

using namespace kt;

namespace {

constexpr DWORD kStartMs = 60000;   // for a group of children to be ready
constexpr DWORD kWorkMs = 120000;   // for a group of children to do their work
constexpr DWORD kStopMs = 20000;    // for a child to notice it is to stop
constexpr DWORD kLockWaitMs = 5000; // for the lock, as long as the library waits for it
constexpr char kPendingName[] = "Pending Launch";
constexpr char kPendingPath[] = "C:\\Nowhere\\Pending.exe";   // never starts: the dispatch drops it

std::string InstalledName(int process, int i)
{
    return "Installer " + std::to_string(process) + " App " + std::to_string(i);
}

std::string InstalledPath(int process, int i)
{
    return "C:\\Apps\\installer" + std::to_string(process) + "\\app" + std::to_string(i) + ".exe";
}

// The names an installer keeps: with dropEvery n, it removes again every n-th name.
bool Kept(int i, int dropEvery)
{
    return dropEvery == 0 || i % dropEvery != 0;
}

int Capped(int failures)
{
    return failures > 100 ? 100 : failures;
}

std::vector<Bytes> Keepers(std::mt19937& rng, int n)
{
    std::vector<Bytes> keepers;
    for (int i = 0; i < n; ++i)
        keepers.push_back(WornRecord(rng, "Keeper " + std::to_string(i), "C:\\Keep\\keeper" + std::to_string(i) + ".exe"));
    return keepers;
}

// Checks a file after the installers: `keepers` first, as they were, then every kept
// name of the installers exactly once, each as InstallLaunchApp stores it.
void ExpectInstalled(const Bytes& file, const std::vector<Bytes>& keepers, int installers, int perInstaller,
                     int dropEvery)
{
    ASSERT_TRUE(LengthMatchesCount(file)) << "length " << file.size() << ", count " << Word(file, kOffCount);
    std::vector<Bytes> records = RecordsOf(file);
    ASSERT_GE(records.size(), keepers.size());
    for (size_t i = 0; i < keepers.size(); ++i)
        EXPECT_EQ(records[i], keepers[i]) << "keeper " << i << " changed";
    std::map<std::string, Bytes> expected;
    for (int p = 0; p < installers; ++p)
        for (int i = 0; i < perInstaller; ++i)
            if (Kept(i, dropEvery))
                expected[InstalledName(p, i)] = RecordBytes({InstalledName(p, i), InstalledPath(p, i), 0, 0, 1});
    std::set<std::string> seen;
    for (size_t i = keepers.size(); i < records.size(); ++i) {
        std::string name = Text(records[i], kRecName, 128);
        EXPECT_TRUE(seen.insert(name).second) << name << " stored twice";
        auto it = expected.find(name);
        if (it == expected.end()) {
            ADD_FAILURE() << "unexpected record " << name;
            continue;
        }
        EXPECT_EQ(records[i], it->second) << name << " not stored whole";
    }
    EXPECT_EQ(seen.size(), expected.size()) << "records lost";
}

std::vector<std::string> AllInstalledNames(int installers, int perInstaller)
{
    std::vector<std::string> names{kPendingName};
    for (int p = 0; p < installers; ++p)
        for (int i = 0; i < perInstaller; ++i)
            names.push_back(InstalledName(p, i));
    return names;
}

void ExpectAllExitedWith(const std::vector<DWORD>& codes, DWORD wanted, const char* what)
{
    for (size_t i = 0; i < codes.size(); ++i)
        EXPECT_EQ(codes[i], wanted) << what << " " << i << " ended with " << DescribeExit(codes[i]);
}

// What is wrong with a file seen between two locked sequences, if anything: its length
// and its count disagree, the header or one of the first `keepers` records is not as in
// `expected`, or another record's name is stored twice.
std::string Broken(const Bytes& file, const Bytes& expected, size_t keepers)
{
    if (!LengthMatchesCount(file))
        return "the length and the count disagree: " + DbDifference(file, expected);
    if (!std::equal(expected.begin() + 2, expected.begin() + kHeader, file.begin() + 2))
        return "the Preferences changed";
    std::vector<Bytes> records = RecordsOf(file), original = RecordsOf(expected);
    if (records.size() < keepers)
        return "keepers are missing";
    for (size_t i = 0; i < keepers; ++i)
        if (records[i] != original[i])
            return "keeper " + std::to_string(i) + " changed";
    std::set<std::string> names;
    for (size_t i = keepers; i < records.size(); ++i)
        if (!names.insert(Text(records[i], kRecName, 128)).second)
            return Text(records[i], kRecName, 128) + " stored twice";
    return "";
}

class Concurrency : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(TestRunsInStillImageEra()) << "outside the era every poll change pauses 1 s"; }
    void TearDown() override { RemoveDb(); }

    std::vector<Process> StartGroup(const std::string& role, int n, const std::function<std::string(int)>& args)
    {
        std::vector<Process> group;
        for (int i = 0; i < n; ++i) {
            group.push_back(StartSelf(role, args(i)));
            EXPECT_TRUE(group.back().started()) << role << " " << i;
        }
        return group;
    }
};

} // namespace

// Installs COUNT names of its own, each removed again at once when its index is a
// multiple of DROP_EVERY (0: none). args: LINE PROCESS COUNT DROP_EVERY
KT_CHILD(install)
{
    if (argc < 4 || !StartingLine::ReadyAndWait(argv[0], kStartMs))
        return 101;
    int process = std::atoi(argv[1]), count = std::atoi(argv[2]), dropEvery = std::atoi(argv[3]);
    int failures = 0;
    for (int i = 0; i < count; ++i) {
        std::string name = InstalledName(process, i);
        failures += InstallLaunchApp(name.c_str(), InstalledPath(process, i).c_str()) != ScannerButton();
        if (!Kept(i, dropEvery))
            failures += UnregisterLaunchApp(name.c_str()) != TRUE;
    }
    return Capped(failures);
}

// Takes the database lock over and over, as the library does, and checks that the file
// it finds is whole: the length its count calls for, the header and the first KEEPERS
// records as in EXPECTED_FILE, the other records each of another name.
// args: LINE STOP EXPECTED_FILE KEEPERS
KT_CHILD(observe)
{
    if (argc < 4 || !StartingLine::ReadyAndWait(argv[0], kStartMs))
        return 101;
    NamedEvent stop(argv[1]);
    const Bytes expected = ReadFileBytes(argv[2]);
    const size_t keepers = std::strtoul(argv[3], nullptr, 10);
    HANDLE lock = CreateMutexA(nullptr, FALSE, kDbLockName);
    int observed = 0, failures = 0;
    DWORD start = GetTickCount();
    while (!stop.IsSet() && GetTickCount() - start < kWorkMs) {
        DWORD wait = WaitForSingleObject(lock, kLockWaitMs);
        if (wait != WAIT_OBJECT_0 && wait != WAIT_ABANDONED)
            return 102;
        Bytes file = ReadDb();
        ReleaseMutex(lock);
        ++observed;
        std::string broken = Broken(file, expected, keepers);
        if (!broken.empty() && failures++ == 0)
            std::printf("observe: after %d looks, %s\n", observed, broken.c_str());
        Sleep(2);
    }
    CloseHandle(lock);
    std::printf("observe: %d looks under the lock\n", observed);
    std::fflush(stdout);
    if (failures)
        return 200 + Capped(failures) / 2;
    return observed < 5 ? 103 : 0;
}

// Switches polling N times, 0 first and then alternating; after each switch the stored
// state is the one just set, as only this process sets it. args: LINE N
KT_CHILD(poll)
{
    if (argc < 2 || !StartingLine::ReadyAndWait(argv[0], kStartMs))
        return 101;
    int n = std::atoi(argv[1]), failures = 0;
    for (int i = 0; i < n; ++i) {
        int state = i % 2;
        failures += SetPollingState(state) != TRUE;
        failures += CheckPollingState() != static_cast<DWORD>(state);
        Sleep(1);
    }
    return Capped(failures);
}

// Asks for a pending launch of the pending command line, in other letter case, until
// told to stop; ends with the number of launches it took. args: LINE STOP
KT_CHILD(consume)
{
    if (argc < 2 || !StartingLine::ReadyAndWait(argv[0], kStartMs))
        return 101;
    NamedEvent stop(argv[1]);
    std::string mine = kPendingPath;
    std::transform(mine.begin(), mine.end(), mine.begin(), ::tolower);
    int taken = 0;
    DWORD start = GetTickCount();
    while (!stop.IsSet() && GetTickCount() - start < kWorkMs) {
        DWORD pending = PushLaunchPending(mine.c_str());
        if (pending > 1)
            return 200;
        taken += static_cast<int>(pending);
        Sleep(1);
    }
    return taken;
}

// ROUNDS times: installs the application that never starts and dispatches it, which
// leaves a launch pending and drops it again; then waits for a consumer to take the
// launch. args: LINE ROUNDS
KT_CHILD(launch)
{
    if (argc < 2 || !StartingLine::ReadyAndWait(argv[0], kStartMs))
        return 101;
    int rounds = std::atoi(argv[1]), failures = 0;
    for (int r = 0; r < rounds; ++r) {
        failures += InstallLaunchApp(kPendingName, kPendingPath) != ScannerButton();
        failures += LaunchApplication(kPendingName) != TRUE;
        if (!WaitUntil([] { Bytes db = ReadDb(); return db.size() >= kHeader && Word(db, kOffPending) == 0; }, kStopMs))
            return 150 + r;
    }
    return Capped(failures);
}

TEST_F(Concurrency, EightProcessesInstallFiftyNamesEach)
{
    constexpr int kInstallers = 8, kNames = 50;
    std::mt19937 rng(TestSeed(7001));
    struct Case { const char* name; bool fileExists; std::vector<Bytes> keepers; } cases[] = {
        {"no file yet", false, {}},
        {"three records already", true, Keepers(rng, 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveDb();
        if (c.fileExists)
            WriteDb(DbOf(PrefsImage{}, c.keepers));
        StartingLine line(UniqueName("install"));
        auto installers = StartGroup("install", kInstallers, [&](int p) {
            return line.name() + " " + std::to_string(p) + " " + std::to_string(kNames) + " 0";
        });
        ASSERT_TRUE(line.ReleaseWhenReady(kInstallers, kStartMs));
        DWORD start = GetTickCount();
        ExpectAllExitedWith(WaitAll(installers, kWorkMs), 0, "installer");
        std::printf("[ timing   ] %s: %d installs in %lu ms\n", c.name, kInstallers * kNames,
                    static_cast<unsigned long>(GetTickCount() - start));

        Bytes file = ReadDb();
        EXPECT_EQ(file.size(), kHeader + kRecord * (c.keepers.size() + kInstallers * kNames));
        ExpectInstalled(file, c.keepers, kInstallers, kNames, 0);
        DbView db = Parse(file);
        EXPECT_EQ(db.prefs.defaultApp, 0);
        EXPECT_EQ(db.prefs.firstTimeFlag, 1);
        ForgetLaunchEntries(AllInstalledNames(kInstallers, kNames));
    }
}

TEST_F(Concurrency, ChurnLeavesTheKeepersByteForByte)
{
    constexpr int kChurners = 4, kRounds = 25, kKeepers = 12;
    std::mt19937 rng(TestSeed(7002));
    PrefsImage prefs;
    prefs.defaultApp = 3;
    prefs.firstTimeFlag = 1;
    prefs.word6 = 0x5A5A;
    prefs.launchAppPath = "C:\\KEEP\\KEEPER3.EXE";
    const Bytes original = DbOf(prefs, Keepers(rng, kKeepers));
    WriteDb(original);
    std::string expectedFile = TempPath("keepers");
    WriteFileBytes(expectedFile, original);

    StartingLine line(UniqueName("churn"));
    std::string stopName = UniqueName("stop");
    NamedEvent stop(stopName);
    auto churners = StartGroup("install", kChurners, [&](int p) {
        return line.name() + " " + std::to_string(p) + " " + std::to_string(kRounds) + " 1";
    });
    auto observer = StartGroup("observe", 1, [&](int) {
        return line.name() + " " + stopName + " \"" + expectedFile + "\" " + std::to_string(kKeepers);
    });
    ASSERT_TRUE(line.ReleaseWhenReady(kChurners + 1, kStartMs));
    DWORD start = GetTickCount();
    ExpectAllExitedWith(WaitAll(churners, kWorkMs), 0, "churner");
    std::printf("[ timing   ] %d installs and removals in %lu ms\n", kChurners * kRounds * 2,
                static_cast<unsigned long>(GetTickCount() - start));
    stop.Set();
    ExpectAllExitedWith(WaitAll(observer, kStopMs), 0, "observer");

    Bytes file = ReadDb();
    std::vector<Bytes> records = RecordsOf(file), keepers = RecordsOf(original);
    ASSERT_EQ(records.size(), keepers.size());
    for (size_t i = 0; i < keepers.size(); ++i)
        EXPECT_EQ(records[i], keepers[i]) << "keeper " << i << " changed";
    EXPECT_TRUE(SameDb(file, original));
    DeleteIfPresent(expectedFile);
    ForgetLaunchEntries(AllInstalledNames(kChurners, kRounds));
}

TEST_F(Concurrency, SettingsSurviveRacingWrites)
{
    constexpr int kInstallers = 3, kNames = 30, kDropEvery = 3, kConsumers = 3, kRounds = 4, kSwitches = 31;
    std::mt19937 rng(TestSeed(7003));
    const std::vector<Bytes> keepers = Keepers(rng, 4);
    WriteDb(DbOf(PrefsImage{}, keepers));

    StartingLine line(UniqueName("settings"));
    std::string stopName = UniqueName("stop");
    NamedEvent stop(stopName);
    auto workers = StartGroup("install", kInstallers, [&](int p) {
        return line.name() + " " + std::to_string(p) + " " + std::to_string(kNames) + " " + std::to_string(kDropEvery);
    });
    auto poller = StartGroup("poll", 1, [&](int) { return line.name() + " " + std::to_string(kSwitches); });
    auto launcher = StartGroup("launch", 1, [&](int) { return line.name() + " " + std::to_string(kRounds); });
    auto consumers = StartGroup("consume", kConsumers, [&](int) { return line.name() + " " + stopName; });
    ASSERT_TRUE(line.ReleaseWhenReady(kInstallers + 2 + kConsumers, kStartMs));
    DWORD start = GetTickCount();
    ExpectAllExitedWith(WaitAll(workers, kWorkMs), 0, "installer");
    ExpectAllExitedWith(WaitAll(poller, kWorkMs), 0, "poller");
    ExpectAllExitedWith(WaitAll(launcher, kWorkMs), 0, "launcher");
    std::printf("[ timing   ] racing writes for %lu ms\n", static_cast<unsigned long>(GetTickCount() - start));
    stop.Set();
    std::vector<DWORD> taken = WaitAll(consumers, kStopMs);
    DWORD launches = 0;
    for (size_t i = 0; i < taken.size(); ++i) {
        EXPECT_LE(taken[i], static_cast<DWORD>(kRounds)) << "consumer " << i << " ended with " << DescribeExit(taken[i]);
        launches += taken[i] <= static_cast<DWORD>(kRounds) ? taken[i] : 0;
    }
    EXPECT_EQ(launches, static_cast<DWORD>(kRounds)) << "each pending launch is taken exactly once";

    Bytes file = ReadDb();
    DbView db = Parse(file);
    EXPECT_EQ(db.prefs.pollingState, (kSwitches - 1) % 2) << "the last state set";
    EXPECT_EQ(db.prefs.launchPending, 0);
    EXPECT_EQ(db.prefs.launchAppPath, "C:\\NOWHERE\\PENDING.EXE") << "stored back upper-cased by the last taker";
    ExpectInstalled(file, keepers, kInstallers, kNames, kDropEvery);
    ForgetLaunchEntries(AllInstalledNames(kInstallers, kNames));
}
