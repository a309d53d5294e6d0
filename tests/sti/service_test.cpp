// SPDX-License-Identifier: MIT
// Entering applications into the platform's still-image launch list, and removing them,
// through the registration calls.
#include "kvbreg32.h"
#include "support/era.h"
#include "support/files.h"
#include "support/processes.h"
#include "support/shared_objects.h"
#include "support/still_image_list.h"
#include <gtest/gtest.h>

using namespace kt;

namespace {

class StillImageRegistration : public testing::Test {
protected:
    void SetUp() override
    {
        era_ = TestRunsInStillImageEra();
        WriteDb(InitialDb());
        ClearLaunchList();
        // No launch is pending: the only "ScannerButton" a registration can cause is the service's.
        ResetLaunchEvent();
    }
    void TearDown() override { ClearLaunchList(); }

    // What the launch list holds after registering these entries, in the era and outside it.
    LaunchList Expected(const LaunchList& inEra) const { return era_ ? inEra : LaunchList(); }

    bool era_ = false;
};

TEST_F(StillImageRegistration, TheRegisteredCommandLineStartsTheEnrolProgram)
{
    struct Case { const char* appPath; const char* commandLine; } cases[] = {
        {"C:\\Apps\\Scan\\scan.exe", "C:\\Apps\\Scan\\kvbenrol.exe Scan Desk#"},
        {"C:\\scan.exe", "C:\\kvbenrol.exe Scan Desk#"},
        {"scan.exe", "\\kvbenrol.exe Scan Desk#"},
        {"\\scan.exe", "\\kvbenrol.exe Scan Desk#"},
        {"C:\\Apps\\scan.exe /in C:\\Data", "C:\\Apps\\scan.exe /in C:\\kvbenrol.exe Scan Desk#"},
        {"C:\\Program Files\\Scan\\scan.exe", "C:\\Program Files\\Scan\\kvbenrol.exe Scan Desk#"},
        // A quoted program path keeps its quotes, whatever backslashes its arguments hold.
        {"\"C:\\Program Files\\Scan\\scan.exe\" /in C:\\Data", "\"C:\\Program Files\\Scan\\kvbenrol.exe\" Scan Desk#"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.appPath);
        EXPECT_NE(InstallLaunchApp("Scan Desk", c.appPath), 0u);
        EXPECT_EQ(ReadLaunchList(), Expected({{"Scan Desk", LaunchEntry(c.commandLine)}}));
        EXPECT_TRUE(UnregisterLaunchApp("Scan Desk"));
        EXPECT_EQ(ReadLaunchList(), LaunchList());
    }
}

TEST_F(StillImageRegistration, RemovalTakesOnlyTheName)
{
    PutLaunchEntry("Photo Tool", "C:\\Photo\\kvbenrol.exe Photo Tool#");
    EXPECT_NE(InstallLaunchApp("Scan Desk", "C:\\Apps\\scan.exe"), 0u);
    EXPECT_TRUE(UnregisterLaunchApp("Scan Desk"));
    EXPECT_TRUE(UnregisterLaunchApp("Not Installed"));
    LaunchList left = {{"Photo Tool", "C:\\Photo\\kvbenrol.exe Photo Tool#"}};
    EXPECT_EQ(ReadLaunchList(), left);
    EXPECT_TRUE(UnregisterLaunchApp("Photo Tool"));
    EXPECT_EQ(ReadLaunchList(), era_ ? LaunchList() : left);
}

// The service takes the caller's whole strings, and text beyond its 260-character
// limits is never handed to it shortened: that application is simply not registered,
// and its window is not told.
TEST_F(StillImageRegistration, TheServiceGetsTheWholeStringsOrNothing)
{
    const std::string name100(100, 'N');
    // "\kvbenrol.exe " and "Scan Desk#" add 24 characters to the directory part.
    const std::string dir235 = "C:\\" + std::string(232, 'd'), dir236 = dir235 + "d";
    // Cut to the 255 characters the file stores, this path would give a command line that fits.
    const std::string deepPath = "C:\\" + std::string(200, 'd') + "\\" + std::string(100, 'e') + "\\scan.exe";
    struct Case {
        const char* name;
        std::string appName, appPath;
        LaunchList inEra;
    } cases[] = {
        {"a name longer than the file stores", name100, "C:\\Apps\\scan.exe",
         {{name100, LaunchEntry("C:\\Apps\\kvbenrol.exe " + name100 + "#")}}},
        {"a command line of 259 characters", "Scan Desk", dir235 + "\\scan.exe",
         {{"Scan Desk", LaunchEntry(dir235 + "\\kvbenrol.exe Scan Desk#")}}},
        {"a command line of 260 characters", "Scan Desk", dir236 + "\\scan.exe", {}},
        {"a path whose last backslash lies beyond what the file stores", "Scan Desk", deepPath, {}},
        {"a name of 260 characters", std::string(260, 'N'), "scan.exe", {}},
    };
    Listener window({"ScannerButton"});
    ASSERT_TRUE(window.ready());
    int told = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearLaunchList();
        EXPECT_NE(RegisterLaunchApp(window.window(), c.appName.c_str(), c.appPath.c_str(), 0), 0u);
        EXPECT_EQ(ReadLaunchList(), Expected(c.inEra));
        told += era_ && !c.inEra.empty();
        EXPECT_TRUE(WaitUntil([&] { return window.Count("ScannerButton") >= told; }, 5000));
    }
    window.Stop();
    EXPECT_EQ(window.Count("ScannerButton"), told) << "only the registrations the service took are told";
}

TEST_F(StillImageRegistration, ANameTooLongIsNotRemovedShortened)
{
    const std::string name259(259, 'N'), name260 = name259 + "Z";
    PutLaunchEntry(name259, "one");
    PutLaunchEntry(name260, "two");
    EXPECT_TRUE(UnregisterLaunchApp(name260.c_str()));
    LaunchList both = {{name259, "one"}, {name260, "two"}};
    EXPECT_EQ(ReadLaunchList(), both);
    EXPECT_TRUE(UnregisterLaunchApp(name259.c_str()));
    const LaunchList left = {{name260, "two"}};
    EXPECT_EQ(ReadLaunchList(), era_ ? left : both);
}

} // namespace
