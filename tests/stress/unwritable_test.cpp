// SPDX-License-Identifier: MIT
// The database where nothing can be written: a directory in place of the file and a
// file another program holds without sharing it (here), and, through
// immutable_file_run.sh, the file made immutable and the Windows directory made
// immutable with and without the file in it. The script runs a case's "prepare" role,
// sets the host's immutable flag (Wine lets root write read-only files), runs its
// "check" role, clears the flag again and runs its "cleanup" role.
#include "kvbreg32.h"
#include "stress/db_images.h"
#include "stress/sync.h"
#include "support/files.h"
#include "support/processes.h"
#include "support/same_db.h"
#include "support/shared_objects.h"
#include "support/test_main.h"
#include "support/windows.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>

using namespace kt;

namespace {

constexpr char kScanName[] = "Scan Desk";
constexpr char kScanPath[] = "C:\\Nowhere\\Scan.exe";
constexpr char kScanPathOtherCase[] = "c:\\nowhere\\scan.exe";
constexpr char kPhotoName[] = "Photo Tool";
constexpr char kPhotoPath[] = "C:\\nowhere\\photo.exe";

// Failures gathered without a test running, for the child roles as for the tests.
struct Checks {
    std::vector<std::string> failures;
    void Equal(DWORD got, DWORD wanted, const std::string& what)
    {
        if (got != wanted)
            failures.push_back(what + ": returned " + std::to_string(got) + ", expected " + std::to_string(wanted));
    }
    void True(bool ok, const std::string& what)
    {
        if (!ok)
            failures.push_back(what);
    }
    int Report() const
    {
        for (const auto& f : failures)
            std::printf("%s\n", f.c_str());
        std::fflush(stdout);
        return failures.empty() ? 0 : 1;
    }
};

// One application, a pending launch of it, and a default the next registration would
// correct.
PrefsImage KnownPrefs()
{
    PrefsImage prefs;
    prefs.defaultApp = 5;
    prefs.launchPending = 1;
    prefs.launchAppPath = kScanPath;
    return prefs;
}

Bytes KnownDb()
{
    return MakeDb(KnownPrefs(), {{kScanName, kScanPath, 0, 0, 1}});
}

// With no file to be had, the reads give their no-file results and every call that
// would have stored something says that it did not.
void ExpectNoFileResults(Checks& c)
{
    HWND window = OwnWindow("unwritable");
    c.Equal(CheckPollingState(), 0, "CheckPollingState");
    c.Equal(PushLaunchPending(""), 0, "PushLaunchPending of an empty command line");
    c.Equal(PushLaunchPending(kScanPath), 0, "PushLaunchPending");
    c.Equal(IsAppAlone(""), FALSE, "IsAppAlone of an empty command line");
    c.Equal(InstallLaunchApp(kScanName, kScanPath), 0, "InstallLaunchApp");
    c.Equal(RegisterLaunchApp(window, kScanName, kScanPath, 0), 0, "RegisterLaunchApp");
    c.Equal(IsAppAlone(kScanPath), FALSE, "IsAppAlone after the registrations");
    c.Equal(SetPollingState(1), FALSE, "SetPollingState");
    c.Equal(CheckPollingState(), 0, "CheckPollingState after SetPollingState");
    c.Equal(LaunchApplication(kScanName), TRUE, "LaunchApplication");
    c.Equal(LaunchExe(kScanPath), TRUE, "LaunchExe");
    c.Equal(UnregisterLaunchApp(kScanName), TRUE, "UnregisterLaunchApp: there was nothing to remove");
    c.True(FilesBesideDb().empty(), WhatIsLeftBesideDb());
    DestroyWindow(window);
}

// An immutable file: the reads answer from it, the writes change nothing, and every
// call whose write was not made says so.
void ExpectReadOnlyResults(Checks& c)
{
    HWND window = OwnWindow("unwritable");
    c.Equal(CheckPollingState(), 1, "CheckPollingState");
    c.Equal(IsAppAlone(kScanPath), TRUE, "IsAppAlone");
    c.Equal(PushLaunchPending(kScanPathOtherCase), 0, "PushLaunchPending: the launch cannot be taken");
    c.Equal(PushLaunchPending(kScanPathOtherCase), 0, "PushLaunchPending again");
    c.Equal(SetPollingState(0), FALSE, "SetPollingState");
    c.Equal(CheckPollingState(), 1, "CheckPollingState after SetPollingState");
    c.Equal(InstallLaunchApp(kPhotoName, kPhotoPath), 0, "InstallLaunchApp");
    c.Equal(RegisterLaunchApp(window, kPhotoName, kPhotoPath, 0), 0, "RegisterLaunchApp");
    c.Equal(LaunchApplication(kScanName), TRUE, "LaunchApplication");
    c.Equal(LaunchExe(kScanPath), TRUE, "LaunchExe");
    c.Equal(UnregisterLaunchApp(kScanName), FALSE, "UnregisterLaunchApp: the record is still there");
    c.Equal(UnregisterLaunchApp(kPhotoName), TRUE, "UnregisterLaunchApp of a name not there");
    Bytes now = ReadDb();
    c.True(now == KnownDb(), "the file changed: " + DbDifference(now, KnownDb()));
    c.True(FilesBesideDb().empty(), WhatIsLeftBesideDb());
    DestroyWindow(window);
}

// A Windows directory where nothing can be created, around a file that can be written:
// the file is changed where it is, a removal included.
void ExpectWritesInPlace(Checks& c)
{
    c.Equal(CheckPollingState(), 1, "CheckPollingState");
    c.Equal(SetPollingState(0), TRUE, "SetPollingState");
    c.Equal(CheckPollingState(), 0, "CheckPollingState after SetPollingState");
    c.Equal(PushLaunchPending(kScanPathOtherCase), 1, "PushLaunchPending");
    c.Equal(PushLaunchPending(kScanPathOtherCase), 0, "PushLaunchPending again");
    c.Equal(InstallLaunchApp(kPhotoName, kPhotoPath), ScannerButton(), "InstallLaunchApp");
    c.Equal(IsAppAlone(kScanPath), FALSE, "IsAppAlone with two records");
    c.Equal(UnregisterLaunchApp(kPhotoName), TRUE, "UnregisterLaunchApp");
    c.Equal(IsAppAlone(kScanPath), TRUE, "IsAppAlone after the removal");

    PrefsImage prefs = KnownPrefs();
    prefs.pollingState = 0;
    prefs.launchPending = 0;
    prefs.launchAppPath = "C:\\NOWHERE\\SCAN.EXE";
    prefs.defaultApp = 0;
    prefs.firstTimeFlag = 1;
    Bytes expected = MakeDb(prefs, {{kScanName, kScanPath, 0, 0, 1}});
    Bytes now = ReadDb();
    c.True(now == expected, "the file: " + DbDifference(now, expected));
    c.True(FilesBesideDb().empty(), WhatIsLeftBesideDb());
}

class Unwritable : public testing::Test {
protected:
    void TearDown() override
    {
        RemoveDirectoryA(RegDbPath().c_str());
        RemoveDb();
    }
};

} // namespace

namespace {

// The case's files before the host makes the file, or the Windows directory, immutable.
int PrepareCase(const char* name)
{
    if (!DeleteFilesBesideDb())
        return 122;
    if (std::strcmp(name, "windir_nofile") == 0)
        RemoveDb();
    else
        WriteDb(KnownDb());
    return 0;
}

int CheckCase(const char* name)
{
    Checks c;
    if (std::strcmp(name, "readonly") == 0) {
        ExpectReadOnlyResults(c);
    } else if (std::strcmp(name, "windir_nofile") == 0) {
        ExpectNoFileResults(c);
        c.True(!FileExists(RegDbPath()), "a file was created");
    } else {
        ExpectWritesInPlace(c);
    }
    return c.Report();
}

int CleanUp()
{
    DeleteFilesBesideDb();
    RemoveDb();
    return 0;
}

} // namespace

// The roles immutable_file_run.sh runs for each case, around the host's flag: the file
// made immutable (readonly), and the Windows directory with the file in it and without.
#define KT_UNWRITABLE_CASE(name)                                \
    KT_CHILD(name##_prepare) { (void)argc; (void)argv; return PrepareCase(#name); } \
    KT_CHILD(name##_check) { (void)argc; (void)argv; return CheckCase(#name); }     \
    KT_CHILD(name##_cleanup) { (void)argc; (void)argv; return CleanUp(); }
KT_UNWRITABLE_CASE(readonly)
KT_UNWRITABLE_CASE(windir_nofile)
KT_UNWRITABLE_CASE(windir_file)

TEST_F(Unwritable, ADirectoryInPlaceOfTheFile)
{
    RemoveDb();
    ASSERT_TRUE(DeleteFilesBesideDb());
    ASSERT_TRUE(CreateDirectoryA(RegDbPath().c_str(), nullptr));
    std::string inside = RegDbPath() + "\\inside.txt";
    WriteFileBytes(inside, Bytes{'k', 'e', 'e', 'p'});
    Checks c;
    ExpectNoFileResults(c);
    for (const auto& f : c.failures)
        ADD_FAILURE() << f;
    EXPECT_TRUE(GetFileAttributesA(RegDbPath().c_str()) & FILE_ATTRIBUTE_DIRECTORY) << "still the directory";
    EXPECT_EQ(ReadFileBytes(inside), (Bytes{'k', 'e', 'e', 'p'})) << "what it holds is untouched";
    DeleteIfPresent(inside);
}

// Opens the file without sharing it, as a backup or indexing program may, reports that
// it holds it, and lets go after MS milliseconds (0: only when it is ended).
// args: EVENT MS
KT_CHILD(holdalone)
{
    if (argc < 2)
        return 120;
    HANDLE file = CreateFileA(RegDbPath().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 121;
    NamedEvent holding(argv[0]);
    holding.Set();
    DWORD ms = std::strtoul(argv[1], nullptr, 10);
    Sleep(ms ? ms : 60000);
    CloseHandle(file);
    return 0;
}

namespace {

struct TimedCall {
    const char* name;
    std::function<DWORD()> call;
    DWORD boundMs;   // the call's stated bound for the lock and the file's opens
    DWORD got = 0;
    DWORD ms = 0;
};

DWORD WINAPI RunTimedCall(LPVOID arg)
{
    auto* c = static_cast<TimedCall*>(arg);
    DWORD start = GetTickCount();
    c->got = c->call();
    c->ms = GetTickCount() - start;
    return 0;
}

// Makes every call at once, one thread each, and waits for all of them.
void RunAtOnce(std::vector<TimedCall>& calls)
{
    std::vector<HANDLE> threads;
    for (auto& c : calls)
        threads.push_back(CreateThread(nullptr, 0, RunTimedCall, &c, 0, nullptr));
    for (HANDLE t : threads) {
        EXPECT_EQ(WaitForSingleObject(t, 30000), WAIT_OBJECT_0) << "a call never returned";
        CloseHandle(t);
    }
}

Process HoldAlone(DWORD ms)
{
    std::string name = UniqueName("holdalone");
    NamedEvent holding(name);
    Process holder = StartSelf("holdalone", name + " " + std::to_string(ms));
    EXPECT_TRUE(holding.Wait(20000)) << "the file was never held";
    return holder;
}

} // namespace

// Another program holds the file without sharing it. For a moment: every call waits for
// it and then does its work. For good: every call gives up and
// says that it stored nothing, within its bound; the file is as it was.
TEST_F(Unwritable, AFileHeldWithoutSharing)
{
    HWND window = OwnWindow("unwritable");
    const Bytes start = KnownDb();
    struct Case { const char* name; DWORD holdMs; bool stored; } cases[] = {
        {"held for a moment", 600, true},
        {"held for good", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteDb(start);
        const DWORD message = c.stored ? ScannerButton() : 0;
        std::vector<TimedCall> calls = {
            {"InstallLaunchApp", [] { return InstallLaunchApp(kPhotoName, kPhotoPath); }, kSetupBoundMs},
            {"RegisterLaunchApp", [&] { return RegisterLaunchApp(window, "Held Window", "C:\\nowhere\\w.exe", 0); },
             kAppBoundMs},
            {"SetPollingState", [] { return static_cast<DWORD>(SetPollingState(0)); }, kAppBoundMs},
            {"PushLaunchPending", [] { return PushLaunchPending(kScanPathOtherCase); }, kAppBoundMs},
            {"UnregisterLaunchApp", [] { return static_cast<DWORD>(UnregisterLaunchApp(kScanName)); }, kSetupBoundMs},
        };
        const DWORD wanted[] = {message, message, c.stored ? 1u : 0u, c.stored ? 1u : 0u, c.stored ? 1u : 0u};
        Process holder = HoldAlone(c.holdMs);
        RunAtOnce(calls);
        for (size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].got, wanted[i]) << calls[i].name;
            EXPECT_GE(calls[i].ms, c.stored ? 300u : 1800u) << calls[i].name << " waited for the holder";
            EXPECT_LT(calls[i].ms, calls[i].boundMs + kNoHangMs) << calls[i].name << " kept to its bound";
        }
        holder.Kill();
        DbView db = Parse(ReadDb());
        if (c.stored) {
            EXPECT_EQ(db.prefs.pollingState, 0);
            EXPECT_EQ(db.prefs.launchPending, 0);
            std::set<std::string> names;
            for (const auto& r : db.records)
                names.insert(r.name);
            EXPECT_EQ(names, (std::set<std::string>{kPhotoName, "Held Window"}));
        } else {
            EXPECT_TRUE(SameDb(ReadDb(), start));
        }
        EXPECT_EQ(WhatIsLeftBesideDb(), "") << "something was left beside the file";
    }
    for (const char* name : {kPhotoName, "Held Window"})
        UnregisterLaunchApp(name);
    DestroyWindow(window);
}
