// The database where nothing can be written: a directory in place of the file (here),
// and, through unwritable.sh, the file made immutable and the Windows directory made
// immutable with and without the file in it. The script runs the "prepare" role, sets
// the host's immutable flag (Wine lets root write read-only files), runs the "check"
// role and clears the flag again.
#include "kvbreg32.h"
#include "stress/db_images.h"
#include "support/files.h"
#include "support/test_main.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>

using namespace kt;
using namespace stress;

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

std::string AsidePath()
{
    return WindowsDir() + "\\AUTOLNCH.NEW";
}

UINT ScannerButton()
{
    return RegisterWindowMessageA("ScannerButton");
}

HWND OwnWindow()
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "KvbStressUnwritable";
    RegisterClassA(&wc);
    return CreateWindowA(wc.lpszClassName, "unwritable", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr,
                         wc.hInstance, nullptr);
}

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

// With no file to be had, every call gives its no-file result and reports no failure.
void ExpectNoFileResults(Checks& c)
{
    HWND window = OwnWindow();
    c.Equal(CheckPollingState(), 0, "CheckPollingState");
    c.Equal(PushLaunchPending(""), 0, "PushLaunchPending of an empty command line");
    c.Equal(PushLaunchPending(kScanPath), 0, "PushLaunchPending");
    c.Equal(IsAppAlone(""), FALSE, "IsAppAlone of an empty command line");
    c.Equal(InstallLaunchApp(kScanName, kScanPath), ScannerButton(), "InstallLaunchApp");
    c.Equal(RegisterLaunchApp(window, kScanName, kScanPath, 0), ScannerButton(), "RegisterLaunchApp");
    c.Equal(IsAppAlone(kScanPath), FALSE, "IsAppAlone after the registrations");
    c.Equal(SetPollingState(1), TRUE, "SetPollingState");
    c.Equal(CheckPollingState(), 0, "CheckPollingState after SetPollingState");
    c.Equal(LaunchApplication(kScanName), TRUE, "LaunchApplication");
    c.Equal(LaunchExe(kScanPath), TRUE, "LaunchExe");
    c.Equal(UnregisterLaunchApp(kScanName), TRUE, "UnregisterLaunchApp");
    c.True(!FileExists(AsidePath()), "something was left beside the file");
    DestroyWindow(window);
}

// An immutable file: the reads answer from it, the writes change nothing, and no call
// reports a failure.
void ExpectReadOnlyResults(Checks& c)
{
    HWND window = OwnWindow();
    c.Equal(CheckPollingState(), 1, "CheckPollingState");
    c.Equal(IsAppAlone(kScanPath), TRUE, "IsAppAlone");
    c.Equal(PushLaunchPending(kScanPathOtherCase), 1, "PushLaunchPending");
    c.Equal(PushLaunchPending(kScanPathOtherCase), 1, "PushLaunchPending again: the launch could not be taken");
    c.Equal(SetPollingState(0), TRUE, "SetPollingState");
    c.Equal(CheckPollingState(), 1, "CheckPollingState after SetPollingState");
    c.Equal(InstallLaunchApp(kPhotoName, kPhotoPath), ScannerButton(), "InstallLaunchApp");
    c.Equal(RegisterLaunchApp(window, kPhotoName, kPhotoPath, 0), ScannerButton(), "RegisterLaunchApp");
    c.Equal(LaunchApplication(kScanName), TRUE, "LaunchApplication");
    c.Equal(LaunchExe(kScanPath), TRUE, "LaunchExe");
    c.Equal(UnregisterLaunchApp(kScanName), TRUE, "UnregisterLaunchApp");
    c.Equal(UnregisterLaunchApp(kPhotoName), TRUE, "UnregisterLaunchApp of the new name");
    Bytes now = ReadDb();
    c.True(now == KnownDb(), "the file changed: " + Difference(now, KnownDb()));
    c.True(!FileExists(AsidePath()), "something was left beside the file");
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
    c.True(now == expected, "the file: " + Difference(now, expected));
    c.True(!FileExists(AsidePath()), "something was left beside the file");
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

// args: readonly | windir_nofile | windir_file
KT_CHILD(prepare)
{
    if (argc < 1)
        return 120;
    DeleteIfPresent(AsidePath());
    if (std::strcmp(argv[0], "windir_nofile") == 0)
        RemoveDb();
    else
        WriteDb(KnownDb());
    return 0;
}

// args: readonly | windir_nofile | windir_file
KT_CHILD(check)
{
    if (argc < 1)
        return 120;
    Checks c;
    if (std::strcmp(argv[0], "readonly") == 0) {
        ExpectReadOnlyResults(c);
    } else if (std::strcmp(argv[0], "windir_nofile") == 0) {
        ExpectNoFileResults(c);
        c.True(!FileExists(RegDbPath()), "a file was created");
    } else if (std::strcmp(argv[0], "windir_file") == 0) {
        ExpectWritesInPlace(c);
    } else {
        return 121;
    }
    return c.Report();
}

TEST_F(Unwritable, ADirectoryInPlaceOfTheFile)
{
    RemoveDb();
    DeleteIfPresent(AsidePath());   // the spare an earlier removal kept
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
