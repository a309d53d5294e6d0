// SPDX-License-Identifier: MIT
// A press as the still-image service delivers it: the command line that the service
// registered for an application, run the way the service runs it, reaches that
// application through the hand-over program in the application's own folder.
#include "kvbreg32.h"
#include "support/files.h"
#include "support/processes.h"
#include "support/same_db.h"
#include "support/shared_objects.h"
#include "support/still_image_list.h"
#include "support/stopwatch.h"
#include <gtest/gtest.h>
#include <algorithm>

using namespace kt;

namespace {

std::string RegisteredCommand(const std::string& name)
{
    return LaunchListEntry(name).value_or("");
}

std::string ForwardSlashes(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// A name of 100 characters: the record keeps 79 of them, the service all of them.
std::string LongName()
{
    std::string name = "Long Named Scanning Application ";
    while (name.size() < 100)
        name += static_cast<char>('a' + name.size() % 26);
    return name;
}

class EnrolProgram : public testing::Test {
protected:
    void SetUp() override
    {
        RemoveDb();
        // A folder with spaces, as applications' folders are.
        appDir_ = WindowsDir().substr(0, 2) + "\\Program Files\\Kvb Enrol Test";
        CreateDirectoryA((WindowsDir().substr(0, 2) + "\\Program Files").c_str(), nullptr);
        CreateDirectoryA(appDir_.c_str(), nullptr);
        for (const char* file : {"kvbenrol.exe", "kvbreg32.dll", "scanapp.exe"})
            ASSERT_TRUE(CopyFileA((ExeDir() + "\\" + file).c_str(), (appDir_ + "\\" + file).c_str(), FALSE)) << file;
    }
    void TearDown() override
    {
        for (const std::string& name : {std::string("Scan Desk"), std::string("Photo#2 Tool"), LongName()})
            UnregisterLaunchApp(name.c_str());
        for (const char* file : {"kvbenrol.exe", "kvbreg32.dll", "scanapp.exe"})
            DeleteFileA((appDir_ + "\\" + file).c_str());
        RemoveDirectoryA(appDir_.c_str());
        RemoveDb();
    }
    std::string appDir_;
};

TEST_F(EnrolProgram, APressReachesTheRunningApplication)
{
    Listener running({"ScannerButton"});
    ASSERT_TRUE(running.ready());
    const std::string command = "\"" + appDir_ + "\\scan.exe\" /button";
    ASSERT_NE(RegisterLaunchApp(running.window(), "Scan Desk", command.c_str(), 0), 0u);
    std::string registered = RegisteredCommand("Scan Desk");
    ASSERT_EQ(registered.rfind("\"" + appDir_ + "\\kvbenrol.exe\" Scan Desk#", 0), 0u) << registered;
    // The registration itself told the window once; let that arrive first.
    ASSERT_TRUE(WaitUntil([&] { return running.Count("ScannerButton") == 1; }, 5000));

    Process enrol = Start(FilledLaunchEntry(registered));
    ASSERT_TRUE(enrol.started());
    EXPECT_EQ(enrol.Wait(20000), 0u);
    EXPECT_TRUE(WaitUntil([&] { return running.Count("ScannerButton") == 2; }, 5000));
    EXPECT_EQ(Parse(ReadDb()).prefs.launchAppPath, command);
    running.Stop();
    EXPECT_EQ(running.Count("ScannerButton"), 2);
}

// The log never delays a press: with the log's lock held elsewhere, the press reaches the
// window while the lock is still held, and the program waits for it only afterwards, to
// log what it did.
TEST_F(EnrolProgram, AHeldLogLockDoesNotHoldUpThePress)
{
    Listener running({"ScannerButton"});
    ASSERT_TRUE(running.ready());
    const std::string command = "\"" + appDir_ + "\\scan.exe\" /button";
    ASSERT_NE(RegisterLaunchApp(running.window(), "Scan Desk", command.c_str(), 0), 0u);
    ASSERT_TRUE(WaitUntil([&] { return running.Count("ScannerButton") == 1; }, 5000));
    ASSERT_NE(Parse(ReadDb()).prefs.launchAppPath, command) << "the press is to store it";
    HANDLE logLock = OpenSharedLock(kPressLogLockName);
    ASSERT_NE(logLock, nullptr);
    ASSERT_EQ(WaitForSingleObject(logLock, 5000), static_cast<DWORD>(WAIT_OBJECT_0));

    Process enrol = Start(FilledLaunchEntry(RegisteredCommand("Scan Desk")));
    ASSERT_TRUE(enrol.started());
    // The lock is given up for an instant now and then and taken straight back: only a
    // program already waiting for it gets it then. The press stores its command line
    // before it tells the window, and tells the window before it logs anything, so a
    // program that got the lock while the command line was not yet stored waited for
    // the log before it pressed.
    bool takenBeforeThePress = false;
    Stopwatch waited;
    while (running.Count("ScannerButton") < 2 && waited.Ms() < kNoHangMs) {
        ReleaseMutex(logLock);
        if (WaitForSingleObject(logLock, 0) != WAIT_OBJECT_0) {
            takenBeforeThePress = takenBeforeThePress || Parse(ReadDb()).prefs.launchAppPath != command;
            ASSERT_EQ(WaitForSingleObject(logLock, 10000), static_cast<DWORD>(WAIT_OBJECT_0));
        }
        Sleep(10);
    }
    EXPECT_EQ(running.Count("ScannerButton"), 2) << "the press did not reach the window while the log's lock was held";
    EXPECT_FALSE(takenBeforeThePress) << "the program waited for the log's lock before it pressed";
    EXPECT_EQ(enrol.Wait(20000), 0u);
    ReleaseMutex(logLock);
    CloseHandle(logLock);
    EXPECT_EQ(Parse(ReadDb()).prefs.launchAppPath, command);
    running.Stop();
}

TEST_F(EnrolProgram, APressStartsTheInstalledApplication)
{
    // The log path holds no backslash, so the registration program is looked for in the
    // scanning application's folder, which holds spaces and is not quoted.
    const std::string log = ForwardSlashes(TempPath("enrolled"));
    const std::string command = appDir_ + "\\scanapp.exe " + log + " \"Photo#2 Tool\"";
    ASSERT_NE(InstallLaunchApp("Photo#2 Tool", command.c_str()), 0u);
    std::string registered = RegisteredCommand("Photo#2 Tool");
    ASSERT_EQ(registered.rfind(appDir_ + "\\kvbenrol.exe Photo#2 Tool#", 0), 0u) << registered;
    ASSERT_NE(registered.find("%1"), std::string::npos) << "the service appends the device and event";

    Process enrol = Start(FilledLaunchEntry(registered));
    ASSERT_TRUE(enrol.started());
    EXPECT_EQ(enrol.Wait(20000), 0u);
    ASSERT_TRUE(WaitForHelperExit(log));
    auto lines = ReadLines(log);
    EXPECT_EQ(lines.front(), "ran");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "register 1"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "ScannerButton"), lines.end());
    DbView db = Parse(ReadDb());
    EXPECT_EQ(db.prefs.launchAppPath, command) << "started by the press";
    DeleteIfPresent(log);
}

TEST_F(EnrolProgram, APressReachesAnApplicationWithALongName)
{
    const std::string name = LongName();
    const std::string log = ForwardSlashes(TempPath("enrolled_long"));
    const std::string command = appDir_ + "\\scanapp.exe " + log + " \"" + name + "\"";
    ASSERT_NE(InstallLaunchApp(name.c_str(), command.c_str()), 0u);
    ASSERT_EQ(Parse(ReadDb()).records.at(0).name, name.substr(0, 79));
    std::string registered = RegisteredCommand(name);
    ASSERT_EQ(registered.rfind(appDir_ + "\\kvbenrol.exe " + name + "#", 0), 0u) << registered;

    Process enrol = Start(FilledLaunchEntry(registered));
    ASSERT_TRUE(enrol.started());
    EXPECT_EQ(enrol.Wait(20000), 0u);
    ASSERT_TRUE(WaitForHelperExit(log)) << "the application was never started";
    auto lines = ReadLines(log);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "ScannerButton"), lines.end());
    EXPECT_EQ(Parse(ReadDb()).prefs.launchAppPath, command) << "started by the press";
    DeleteIfPresent(log);
}

TEST_F(EnrolProgram, WithoutANameNothingIsPressed)
{
    WriteDb(MakeDb(PrefsImage{}, {{"Scan Desk", appDir_ + "\\scan.exe"}}));
    Bytes before = ReadDb();
    for (const std::string args : {"", " Scan Desk", " #"}) {
        SCOPED_TRACE(args);
        Process enrol = Start("\"" + appDir_ + "\\kvbenrol.exe\"" + args);
        ASSERT_TRUE(enrol.started());
        EXPECT_EQ(enrol.Wait(20000), 2u);
        EXPECT_TRUE(SameDb(ReadDb(), before));
    }
}

} // namespace
