// SPDX-License-Identifier: MIT
// First use on a machine without the database, by several processes at the same moment:
// an installer takes the lock, while calls that take none (CheckPollingState, IsAppAlone)
// may create the file under it. Whoever creates it, the file appears whole: the record
// installed is always kept, the initial Preferences always read as such.
#include "kvbreg32.h"
#include "stress/children.h"
#include "stress/db_images.h"
#include "stress/seed.h"
#include "stress/sync.h"
#include "support/files.h"
#include "support/same_db.h"
#include "support/shared_objects.h"
#include "support/test_main.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <random>

using namespace kt;

namespace {

constexpr int kRounds = 2000;
constexpr char kName[] = "First Use App";
constexpr char kPath[] = "C:\\Apps\\first\\first.exe";
constexpr DWORD kRoundMs = 20000;   // for one round of the children
// Each process waits a random moment of up to this long before its call, so that the
// readers' creations land all across the installer's.
constexpr int kSpreadUs = 400;

enum Role { kInstaller, kPollReader, kAloneReader, kRoles };
const char* const kRoleNames[kRoles] = {"installer", "poll", "alone"};

std::string GoName(const std::string& base, int role)
{
    return base + "_go" + std::to_string(role);
}

std::string DoneName(const std::string& base, int role)
{
    return base + "_done" + std::to_string(role);
}

HANDLE AutoEvent(const std::string& name)
{
    return CreateEventA(nullptr, FALSE, FALSE, name.c_str());
}

// What one InstallLaunchApp leaves in a new file.
Bytes Installed()
{
    PrefsImage prefs;
    prefs.defaultApp = 0;
    prefs.firstTimeFlag = 1;
    return MakeDb(prefs, {{kName, kPath, 0, 0, 1}});
}

} // namespace

// One process of the race: each round it waits to be let go, waits its random moment,
// makes its call and reports. Ends with the number of wrong answers it got (capped).
// args: ROLE BASE SEED ROUNDS
KT_CHILD(firstuse)
{
    if (argc < 4)
        return 120;
    int role = std::atoi(argv[0]);
    std::string base = argv[1];
    uint32_t seed = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
    int rounds = std::atoi(argv[3]);
    HANDLE go = AutoEvent(GoName(base, role)), done = AutoEvent(DoneName(base, role));
    std::mt19937 rng(seed + static_cast<uint32_t>(role) * 7919u);
    std::uniform_int_distribution<int> spread(0, kSpreadUs);
    int wrong = 0;
    for (int r = 0; r < rounds; ++r) {
        if (WaitForSingleObject(go, kRoundMs) != WAIT_OBJECT_0)
            return 121;
        SpinUs(spread(rng));
        if (role == kInstaller)
            wrong += InstallLaunchApp(kName, kPath) != ScannerButton();
        else if (role == kPollReader)
            wrong += CheckPollingState() != 1;   // a new file, or one with the record: polling is on
        else
            IsAppAlone(kPath);   // either answer is right, depending on who came first
        SetEvent(done);
    }
    return wrong > 100 ? 100 : wrong;
}

TEST(FirstUse, ReadersRacingAnInstallerFromAMissingFile)
{
    const uint32_t seed = TestSeed(20261224);
    const std::string base = UniqueName("firstuse");
    HANDLE go[kRoles], done[kRoles];
    std::vector<Process> children;
    for (int role = 0; role < kRoles; ++role) {
        go[role] = AutoEvent(GoName(base, role));
        done[role] = AutoEvent(DoneName(base, role));
        children.push_back(StartSelf("firstuse", std::to_string(role) + " " + base + " " + std::to_string(seed) +
                                                      " " + std::to_string(kRounds)));
        ASSERT_TRUE(children.back().started()) << kRoleNames[role];
    }
    const Bytes installed = Installed();
    int lost = 0;
    double start = NowUs();
    for (int r = 0; r < kRounds; ++r) {
        RemoveDb();
        for (HANDLE g : go)
            SetEvent(g);
        if (WaitForMultipleObjects(kRoles, done, TRUE, kRoundMs) != WAIT_OBJECT_0) {
            ADD_FAILURE() << "round " << r << " never ended";
            break;
        }
        Bytes file = ReadDb();
        if (file != installed && lost++ < 5)
            ADD_FAILURE() << "round " << r << ": " << DbDifference(file, installed);
    }
    double seconds = (NowUs() - start) / 1e6;
    std::printf("[ rounds   ] %d rounds in %.1f s, %d lost the record or the initial Preferences\n", kRounds,
                seconds, lost);
    EXPECT_EQ(lost, 0);
    std::vector<DWORD> codes = WaitAll(children, 30000);
    for (int role = 0; role < kRoles; ++role)
        EXPECT_EQ(codes[role], 0u) << kRoleNames[role] << ": " << DescribeExit(codes[role]) << " wrong answers";
    for (int role = 0; role < kRoles; ++role) {
        CloseHandle(go[role]);
        CloseHandle(done[role]);
    }
    RemoveDb();
}
