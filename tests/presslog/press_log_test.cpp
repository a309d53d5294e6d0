// SPDX-License-Identifier: MIT
// Every press leaves one entry in the press log, whichever program presses and whatever
// becomes of the press; the ring keeps the last 64 in order.
#include "kvbreg32.h"
#include "support/files.h"
#include "support/logimage.h"
#include "support/processes.h"
#include "support/shared_objects.h"
#include "support/still_image_list.h"
#include "support/tool_run.h"
#include "support/windows.h"
#include <gtest/gtest.h>
#include <algorithm>

using namespace kt;

namespace {

// The size test comes first because the subtraction would wrap for a text shorter than its ending,
// and compare throws for a start past the end. "a.exe" (5) against "\kvbreg.exe" (11) is false
// without comparing.
bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Quotes inside the text are not escaped, so it suits paths, which cannot contain them on Windows.
std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// Runs a pressing program to its end; its process id, or 0 when it did not finish.
DWORD Press(const std::string& commandLine)
{
    Process p = Start(commandLine);
    DWORD pid = p.pid();
    // The exit code is used only to detect the time-out: a press that ends with a failure code
    // still returns its id, and the log entry tells what became of it.
    return p.Wait(30000) == kExitTimedOut ? 0 : pid;
}

// Each test starts without a database and without a log, so the first press of a test is entry 1
// in slot 0. The exact entry numbers the tests expect rest on that.
class PressLog : public testing::Test {
protected:
    void SetUp() override
    {
        RemoveDb();
        RemoveLog();
    }
    void TearDown() override
    {
        // Registering a name also makes the launch list entry that LaunchListEntry reads, so names
        // are unregistered while the database still exists. The list covers the names of all
        // tests, registered in this one or not.
        for (const char* name : {"Scan Desk", "Photo Tool", "Busy App", "Gone App"})
            UnregisterLaunchApp(name);
        RemoveDb();
        RemoveLog();
    }
};

// Each case is one press by a separate process, checked against the newest entry. The order of the
// cases matters: entry numbers count up through them, and "Gone App" loses its record in the
// fifth, after which no case needs it.
TEST_F(PressLog, EachOutcomeIsLoggedForThePressingProgram)
{
    Listener running({"ScannerButton"});
    ASSERT_TRUE(running.ready());
    const std::string scanLog = TempPath("photo");
    const std::string scanDesk = "C:\\Apps\\Scan\\scan.exe";
    const std::string photo = Quoted(HelperPath("scanapp")) + " " + Quoted(scanLog) + " \"Photo Tool\"";
    const std::string busy = "C:\\Apps\\Busy\\busy.exe";
    const std::string gone = WindowsDir() + "\\nowhere\\missing.exe";
    // The order here fixes the record indexes 0 to 3 that the cases expect. Only "Scan Desk" has a
    // window, so it is told, while the others have to be started.
    WriteDb(MakeDb(PrefsImage{}, {{"Scan Desk", scanDesk, WindowValue(running.window())},
                                  {"Photo Tool", photo},
                                  {"Busy App", busy},
                                  {"Gone App", gone}}));
    const std::string kvbreg = Quoted(HelperPath("kvbreg"));
    const std::string presser = Quoted(HelperPath("presser"));
    // The DLL beside this copy fails WinExec with the result the environment names.
    const std::string shortOfMemory = Quoted(ExeDir() + "\\fakeexec\\presser.exe");
    // A command line of 300 characters is logged as its first 259, with the length given as 260,
    // which stands for 260 or more.
    const std::string longText(259, 'x');

    // The argument is expected as the caller wrote it and recordName as the database stores it,
    // hence "scan desk" beside "Scan Desk". An argumentLength of kLogNone marks a null argument,
    // which an empty text alone could not tell from an empty name.
    struct Case {
        const char* name;
        std::string line;
        const char* program;
        uint16_t call, outcome;
        std::string argument;
        uint32_t argumentLength, recordIndex;
        std::string recordName;
    } cases[] = {
        {"told, by name", kvbreg + " launch \"scan desk\"", "\\kvbreg.exe", kByName, kTold, "scan desk", 9, 0, "Scan Desk"},
        {"told, by command line", presser + " exe C:\\APPS\\SCAN\\SCAN.EXE", "\\presser.exe", kByCommand, kTold,
         "C:\\APPS\\SCAN\\SCAN.EXE", 21, 0, "Scan Desk"},
        {"started", kvbreg + " launch \"Photo Tool\"", "\\kvbreg.exe", kByName, kStarted, "Photo Tool", 10, 1, "Photo Tool"},
        {"not started for lack of memory", shortOfMemory + " name \"Busy App\"", "\\fakeexec\\presser.exe", kByName,
         kNotStartedKept, "Busy App", 8, 2, "Busy App"},
        {"not started and unregistered", kvbreg + " launch \"Gone App\"", "\\kvbreg.exe", kByName,
         kNotStartedUnregistered, "Gone App", 8, 3, "Gone App"},
        {"no record", presser + " name Nobody", "\\presser.exe", kByName, kNoRecord, "Nobody", 6, kLogNone, ""},
        {"null name", presser + " name-null", "\\presser.exe", kByName, kArgumentRefused, "", kLogNone, kLogNone, ""},
        {"over-long command line", presser + " exe-long 300", "\\presser.exe", kByCommand, kArgumentRefused, longText,
         260, kLogNone, ""},
    };
    // Child processes get a copy of the environment when they start, so this is set before the
    // first press. WinExec reports failure by values below 32, and 8 is lack of memory.
    SetEnvironmentVariableA("KVB_FAKE_WINEXEC", "8");
    uint32_t number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DWORD pid = Press(c.line);
        // Going on after a press that did not finish would put the numbers of the later cases out
        // of step.
        ASSERT_NE(pid, 0u);
        LogEntryImage e = NewestEntry();
        EXPECT_EQ(e.number, ++number) << "one entry per press";
        EXPECT_TRUE(e.checksumOk);
        EXPECT_EQ(e.slot, number - 1);
        EXPECT_TRUE(EndsWith(e.program, c.program)) << e.program;
        EXPECT_EQ(e.processId, pid);
        EXPECT_EQ(e.call, c.call);
        EXPECT_EQ(e.outcome, c.outcome);
        EXPECT_EQ(e.argument, c.argument);
        EXPECT_EQ(e.argumentLength, c.argumentLength);
        EXPECT_EQ(e.recordIndex, c.recordIndex);
        EXPECT_EQ(e.recordName, c.recordName);
        EXPECT_EQ(e.device, "");
        // What result means depends on the outcome: whether the post succeeded, what WinExec
        // returned, or 0 when neither was tried.
        switch (c.outcome) {
        case kTold:
            EXPECT_EQ(e.window, WindowValue(running.window()));
            EXPECT_EQ(e.result, 1u) << "the post went through";
            EXPECT_EQ(e.recordCommand, scanDesk);
            break;
        case kStarted:
            // WinExec returns more than 31 when it has started the program.
            EXPECT_GE(e.result, 32u);
            EXPECT_EQ(e.recordCommand, photo);
            WaitForHelperExit(scanLog);
            break;
        case kNotStartedKept:
            EXPECT_EQ(e.result, 8u);
            break;
        case kNotStartedUnregistered:
            // The folder is missing as well as the program, so both "file not found" (2) and "path
            // not found" (3) are accepted.
            EXPECT_TRUE(e.result == 2 || e.result == 3) << e.result;
            EXPECT_EQ(e.recordCommand, gone);
            break;
        default:
            EXPECT_EQ(e.result, 0u);
            break;
        }
    }
    // Cleared so that programs started from here on do not inherit it.
    SetEnvironmentVariableA("KVB_FAKE_WINEXEC", nullptr);
    DbView db = Parse(ReadDb());
    std::vector<std::string> names;
    for (const auto& r : db.records)
        names.push_back(r.name);
    // Results 2 and 3 cost "Gone App" its record, while lack of memory, which may pass, leaves
    // "Busy App" registered.
    EXPECT_EQ(names, (std::vector<std::string>{"Scan Desk", "Photo Tool", "Busy App"})) << "the kept one stays";
    running.Stop();
    // Two of the eight cases were told, one by name and one by command line.
    EXPECT_EQ(running.Count("ScannerButton"), 2);

    // The tool says the same in words, newest first.
    ToolResult log = RunKvbreg("log");
    EXPECT_EQ(log.code, 0u) << log.err;
    for (const char* words : {"8 presses logged, newest first", "record 0 \"Scan Desk\": told its running window",
                              "record 1 \"Photo Tool\": started", "not started for lack of resources (WinExec 8",
                              "and was unregistered", "no record matched", "argument refused: it is null",
                              "argument refused: 260 characters or more", "LaunchExe \"C:\\APPS\\SCAN\\SCAN.EXE\""})
        EXPECT_TRUE(Has(log.out, words)) << words << "\n" << log.out;
    EXPECT_LT(log.out.find("#8 "), log.out.find("#1 "));
    // Of eight entries the last two are 8 and 7. Entry 7 is the press with the null name, whose
    // argument must come out as JSON null and not as an empty string.
    ToolResult json = RunKvbreg("log --json -n 2");
    EXPECT_EQ(json.code, 0u);
    EXPECT_TRUE(Has(json.out, "\"state\": \"usable\"")) << json.out;
    EXPECT_TRUE(Has(json.out, "{\"number\": 8,")) << json.out;
    EXPECT_TRUE(Has(json.out, "{\"number\": 7,")) << json.out;
    EXPECT_FALSE(Has(json.out, "{\"number\": 6,")) << json.out;
    EXPECT_TRUE(Has(json.out, "\"argument\": null, \"argumentLength\": null")) << json.out;
    EXPECT_EQ(RunKvbreg("log -n x").code, 2u);
    DeleteIfPresent(scanLog);

    // A directory where the database belongs: it can be neither opened nor made.
    RemoveDb();
    // This works only because the database file was removed just before: a directory cannot be
    // made where a file of that name stands.
    ASSERT_TRUE(CreateDirectoryA(RegDbPath().c_str(), nullptr));
    EXPECT_NE(Press(presser + " name \"Scan Desk\""), 0u);
    RemoveDirectoryA(RegDbPath().c_str());
    LogEntryImage e = NewestEntry();
    // The log is a file of its own, so its numbering goes on from 8 although the database was
    // removed.
    EXPECT_EQ(e.number, 9u);
    EXPECT_EQ(e.outcome, kDatabaseUnavailable);
    EXPECT_EQ(e.recordIndex, kLogNone);
    EXPECT_TRUE(Has(RunKvbreg("log -n 1").out, "the database could not be opened"));
}

// Goes the whole way of a button press: register, read back the launch list entry, fill in device
// and event, and run the resulting command line.
TEST_F(PressLog, APressThroughTheStillImageServiceNamesDeviceAndEvent)
{
    // The application's folder, with the hand-over program the service starts.
    const std::string appDir = WindowsDir().substr(0, 2) + "\\Program Files\\Kvb Log Test";
    // The results are ignored because the folders may exist already; if one could not be made, the
    // asserted copy below fails.
    CreateDirectoryA((WindowsDir().substr(0, 2) + "\\Program Files").c_str(), nullptr);
    CreateDirectoryA(appDir.c_str(), nullptr);
    for (const char* file : {"kvbenrol.exe", "kvbreg32.dll"})
        ASSERT_TRUE(CopyFileA((ExeDir() + "\\" + file).c_str(), (appDir + "\\" + file).c_str(), FALSE)) << file;
    Listener running({"ScannerButton"});
    ASSERT_TRUE(running.ready());
    // No scan.exe is put in the folder. The press tells the running window, so the registered
    // program is never started, but its folder decides where the hand-over program is expected.
    ASSERT_NE(RegisterLaunchApp(running.window(), "Scan Desk", (Quoted(appDir + "\\scan.exe") + " /b").c_str(), 0), 0u);
    std::optional<std::string> registered = LaunchListEntry("Scan Desk");
    ASSERT_TRUE(registered.has_value());
    const std::string line = FilledLaunchEntry(*registered);

    for (int press = 1; press <= 2; ++press) {
        SCOPED_TRACE(press);
        DWORD pid = Press(line);
        ASSERT_NE(pid, 0u);
        LogEntryImage e = NewestEntry();
        EXPECT_EQ(e.number, static_cast<uint32_t>(press));
        EXPECT_TRUE(e.checksumOk);
        EXPECT_EQ(e.program, appDir + "\\kvbenrol.exe");
        EXPECT_EQ(e.processId, pid);
        EXPECT_EQ(e.argument, "Scan Desk");
        EXPECT_EQ(e.outcome, kTold);
        EXPECT_EQ(e.device, kStillImageDevice);
        EXPECT_EQ(e.event, kScanButtonEvent);
    }
    ToolResult log = RunKvbreg("log -n 1");
    EXPECT_TRUE(Has(log.out, std::string("still-image device ") + kStillImageDevice + ", event " + kScanButtonEvent)) << log.out;
    EXPECT_FALSE(Has(log.out, "#1 ")) << log.out;
    running.Stop();
    UnregisterLaunchApp("Scan Desk");
    for (const char* file : {"kvbenrol.exe", "kvbreg32.dll"})
        DeleteFileA((appDir + "\\" + file).c_str());
    // Only an empty folder can be removed, so both copies are deleted first.
    RemoveDirectoryA(appDir.c_str());
}

TEST_F(PressLog, TheRingKeepsTheLast64InOrder)
{
    WriteDb(InitialDb());
    // Entry numbers as the log view lists them, newest first.
    auto numbers = [] {
        std::vector<uint32_t> n;
        for (const auto& e : ReadLogView().entries)
            n.push_back(e.number);
        return n;
    };
    // Counts down with both ends included. OLDEST must be at least 1: with 0 the unsigned counter
    // would wrap and the loop never end.
    auto range = [](uint32_t newest, uint32_t oldest) {
        std::vector<uint32_t> n;
        for (uint32_t i = newest; i >= oldest; --i)
            n.push_back(i);
        return n;
    };
    // Nobody is registered under these names, yet each press is logged, so 64 of them exactly fill
    // the ring.
    for (int i = 1; i <= 64; ++i)
        LaunchApplication(("Nobody " + std::to_string(i)).c_str());
    EXPECT_EQ(numbers(), range(64, 1));
    // Entry n lies in slot (n - 1) % 64, so 65 goes to slot 0.
    LaunchApplication("Nobody 65");
    LogView view = ReadLogView();
    EXPECT_EQ(ReadLog().size(), kLogSize) << "the log never grows";
    EXPECT_TRUE(view.header);
    EXPECT_EQ(view.next, 66u);
    ASSERT_EQ(view.entries.size(), 64u);
    EXPECT_EQ(view.entries.front().number, 65u);
    EXPECT_EQ(view.entries.front().slot, 0u) << "entry 65 replaces entry 1";
    EXPECT_EQ(view.entries.front().argument, "Nobody 65");
    EXPECT_EQ(numbers(), range(65, 2));
    // Entries 66 to 70 take slots 1 to 5 from entries 2 to 6, which leaves 7 as the oldest: 70 - 7
    // + 1 = 64.
    for (int i = 66; i <= 70; ++i)
        LaunchApplication(("Nobody " + std::to_string(i)).c_str());
    EXPECT_EQ(numbers(), range(70, 7));

    ToolResult log = RunKvbreg("log -n 3");
    EXPECT_TRUE(Has(log.out, "64 presses logged")) << log.out;
    size_t a = log.out.find("#70 "), b = log.out.find("#69 "), c = log.out.find("#68 ");
    // A text not found gives npos, the largest size_t, so rising positions with the last one found
    // prove that all three are there.
    EXPECT_TRUE(a < b && b < c && c != std::string::npos) << log.out;
    EXPECT_FALSE(Has(log.out, "#67 ")) << log.out;
}

TEST_F(PressLog, CheckSaysWhenTheLastPressesFailedAlike)
{
    WriteDb(InitialDb());
    for (int i = 0; i < 3; ++i)
        LaunchApplication("Scan Desk");
    // A single press of another kind, newer than the three: it must neither hide their pattern nor
    // be reported as one.
    LaunchApplication(nullptr);
    ToolResult check = RunKvbreg("check");
    EXPECT_EQ(check.code, 1u);
    EXPECT_TRUE(Has(check.out, "the last 3 presses for \"Scan Desk\" found no record")) << check.out;
    EXPECT_FALSE(Has(check.out, "without a name")) << "one press is not a pattern\n" << check.out;

    Listener running({"ScannerButton"});
    ASSERT_TRUE(running.ready());
    ASSERT_NE(RegisterLaunchApp(running.window(), "Scan Desk", "C:\\scan.exe", 0), 0u);
    // The failed presses are still in the log, but once the name is registered and a press for it
    // succeeds, in whatever letter case, check has nothing to report.
    LaunchApplication("SCAN DESK");
    check = RunKvbreg("check");
    EXPECT_EQ(check.code, 0u) << check.out;
    EXPECT_TRUE(Has(check.out, "no problems found")) << check.out;
    running.Stop();
}

// The press's part of the work never waits on the log: with the log's lock held
// elsewhere the press is told as always, before its wait for the log's lock (1 s) could
// have ended, the database lock is free while it waits, and the entry is left out.
TEST_F(PressLog, AHeldLogLockNeitherStopsNorChangesThePress)
{
    Listener running({"ScannerButton"});
    ASSERT_TRUE(running.ready());
    WriteDb(MakeDb(PrefsImage{}, {{"Scan Desk", "C:\\scan.exe", WindowValue(running.window())}}));
    // The library of this process may hold the lock's handle already: taken, not created owned.
    HANDLE logLock = OpenSharedLock(kPressLogLockName);
    ASSERT_NE(logLock, nullptr);
    // A mutex belongs to the thread that took it, so this thread must also release it. It is held
    // before the presser starts, so the press meets a taken lock.
    ASSERT_EQ(WaitForSingleObject(logLock, 5000), static_cast<DWORD>(WAIT_OBJECT_0));
    Process p = Start(Quoted(HelperPath("presser")) + " name \"Scan Desk\"");
    ASSERT_TRUE(p.started());
    // The path appearing in Preferences shows from outside that the press has done its work on the
    // database.
    EXPECT_TRUE(WaitUntil([] { return Parse(ReadDb()).prefs.launchAppPath == "C:\\scan.exe"; }, 10000));
    HANDLE dbLock = OpenSharedLock(kDbLockName);
    bool stillPressing = p.Wait(0) == kExitTimedOut;
    // A wait of 0 only tries the lock: it has to be free at this moment, not merely soon.
    EXPECT_EQ(WaitForSingleObject(dbLock, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    ReleaseMutex(dbLock);
    CloseHandle(dbLock);
    // 700 ms is shorter than the 1 s wait for the log's lock, so a press that told the window only
    // after that wait would miss it.
    EXPECT_TRUE(WaitUntil([&] { return running.Count("ScannerButton") == 1; }, 700))
        << "the press waited for the log's lock before it was told";
    // Leaving out the entry is no failure of the press. The log's lock is released only after the
    // process has ended, so it cannot still get it and write.
    EXPECT_EQ(p.Wait(20000), 0u);
    ReleaseMutex(logLock);
    CloseHandle(logLock);
    // In that case the free database lock proved nothing about a waiting press, which is noted
    // without failing the test.
    if (!stillPressing)
        std::printf("the press ended before the database lock was tried\n");
    // The longer bound tells a window told late from one never told, should the check above have
    // failed.
    EXPECT_TRUE(WaitUntil([&] { return running.Count("ScannerButton") == 1; }, 5000));
    EXPECT_FALSE(FileExists(PressLogPath())) << "no entry without the lock";
    running.Stop();
}

} // namespace
