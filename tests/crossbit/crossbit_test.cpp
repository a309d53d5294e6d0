// SPDX-License-Identifier: MIT
// Processes of both bitnesses on one 64-bit machine work as one kind: one file, one lock,
// one launch event, one set of registered messages, window handles that cross over.
// Both build trees build this program, each copy with the DLL of its own bitness beside it.
// The 64-bit copy runs the tests; it starts the 32-bit copy (from KVB_X86_BIN, the 32-bit
// tree's programs) and its own in child roles, and the helper programs of either bitness.
#include "kvbreg32.h"
#include "support/era.h"
#include "support/files.h"
#include "support/processes.h"
#include "support/scanapp_log.h"
#include "support/shared_objects.h"
#include "support/still_image_list.h"
#include "support/test_main.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <map>

using namespace kt;

namespace {

constexpr char kGoEvent[] = "kvbtest crossbit go";
constexpr char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

enum class Bits { x86, x64 };

const char* Name(Bits b)
{
    return b == Bits::x86 ? "32-bit" : "64-bit";
}

REGSAM ViewOf(Bits b)
{
    return b == Bits::x86 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;
}

bool InLaunchList(const std::string& appName, Bits view)
{
    return LaunchListEntry(appName, ViewOf(view)).has_value();
}

std::string BinOf(Bits b)
{
    return b == Bits::x64 ? ExeDir() : X86Bin();
}

// A program of the build of that bitness.
std::string ProgramOf(Bits b, const std::string& name)
{
    return BinOf(b) + "\\" + name + ".exe";
}

// This program's copy of that bitness, for the child roles.
std::string CrossbitOf(Bits b)
{
    return ProgramOf(b, "crossbit_test");
}

std::string Quoted(const std::string& s)
{
    return "\"" + s + "\"";
}

bool LogHas(const std::string& log, const std::string& line, int times = 1)
{
    return CountOf(ReadLines(log), line) >= times;
}

// A record's window read back from the file as the library reads it: the stored 32 bits, sign-extended.
HWND StoredWindow(const std::string& appName)
{
    for (const auto& r : Parse(ReadDb()).records)
        if (r.name == appName)
            return static_cast<HWND>(LongToHandle(static_cast<LONG>(r.wnd)));
    return nullptr;
}

DWORD WindowProcess(HWND window)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    return pid;
}

// The scanning application of one bitness, running until told otherwise.
struct RunningApp {
    RunningApp(Bits bits, const std::string& name)
        : log(TempPath("crossapp")),
          process(Start(Quoted(ProgramOf(bits, "scanapp")) + " " + Quoted(log) + " " + Quoted(name) + " 30000"))
    {
        ready = process.started() && WaitUntil([&] { return LogHas(log, "register 1"); }, 15000);
    }
    ~RunningApp()
    {
        process.Kill();
        DeleteIfPresent(log);
    }
    std::string log;
    Process process;
    bool ready = false;
};

class CrossBitness : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(X86Bin().empty()) << "KVB_X86_BIN names the 32-bit programs";
        HANDLE event = CreateEventA(nullptr, TRUE, FALSE, kLaunchEventName);
        ASSERT_NE(event, nullptr);
        ResetEvent(event);
        CloseHandle(event);
        WriteDb(InitialDb());
    }
    void TearDown() override { RemoveDb(); }
};

TEST_F(CrossBitness, TheProgramsAreOfBothBitnesses)
{
    struct Case { Bits bits; DWORD want; } cases[] = {{Bits::x86, SCS_32BIT_BINARY}, {Bits::x64, SCS_64BIT_BINARY}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Name(c.bits));
        for (const char* program : {"crossbit_test", "scanapp"}) {
            DWORD type = 99;
            EXPECT_TRUE(GetBinaryTypeA(ProgramOf(c.bits, program).c_str(), &type)) << ProgramOf(c.bits, program);
            EXPECT_EQ(type, c.want) << program;
        }
        EXPECT_EQ(RunRole(CrossbitOf(c.bits), "pointer_size"), c.bits == Bits::x86 ? 4u : 8u);
    }
}

// Installers of both bitnesses adding records to one file at once, outside the still-image
// era so that the race is all file and lock work: every record is kept, each once.
TEST_F(CrossBitness, InstallersOfBothBitnessesRacingKeepEveryRecordOnce)
{
    constexpr int kEach = 150;
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, kGoEvent);
    ASSERT_NE(go, nullptr);
    struct Installer { Bits bits; const char* tag; } installers[] = {
        {Bits::x86, "x86a"}, {Bits::x64, "x64a"}, {Bits::x86, "x86b"}, {Bits::x64, "x64b"}};
    std::vector<Process> running;
    for (const auto& i : installers)
        running.push_back(StartRole(ProgramOf(i.bits, "crossbit_test_nt40"), "install",
                                    std::string(i.tag) + " " + std::to_string(kEach)));
    // All of them started (the event stays set for a late one), so that they start together.
    Sleep(300);
    SetEvent(go);
    for (size_t i = 0; i < running.size(); ++i)
        EXPECT_EQ(running[i].Wait(60000), 0u) << installers[i].tag;
    CloseHandle(go);

    DbView db = Parse(ReadDb());
    EXPECT_EQ(db.count, 4 * kEach);
    std::map<std::string, int> seen;
    for (const auto& r : db.records)
        ++seen[r.name];
    EXPECT_EQ(seen.size(), static_cast<size_t>(4 * kEach));
    for (const auto& i : installers)
        for (int n = 0; n < kEach; ++n) {
            std::string name = std::string(i.tag) + " " + std::to_string(n);
            EXPECT_EQ(seen[name], 1) << name;
        }
}

// A running application's window, registered by one bitness, reached from the other: by a
// press (LaunchApplication), by the handle read back from the file, and by "NewRegistry".
TEST_F(CrossBitness, AWindowRegisteredByOneBitnessIsReachedFromTheOther)
{
    struct Case { Bits app, other; } cases[] = {{Bits::x64, Bits::x86}, {Bits::x86, Bits::x64}};
    const std::string name = "Cross App";
    // In the still-image era the registration itself posts the application one press.
    const bool era = TestRunsInStillImageEra();
    const int registered = era ? 1 : 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(Name(c.app)) + " application, " + Name(c.other) + " caller");
        WriteDb(InitialDb());
        Listener listener({"NewRegistry"});
        ASSERT_TRUE(listener.ready());
        RunningApp app(c.app, name);
        ASSERT_TRUE(app.ready);
        if (era) {
            // Under Wine the sti.dll of each bitness keeps the launch list in its own
            // registry view; the library writes no other.
            EXPECT_TRUE(InLaunchList(name, c.app));
            EXPECT_FALSE(InLaunchList(name, c.other));
        }

        EXPECT_EQ(RunRole(CrossbitOf(c.other), "launch", Quoted(name)), 0u);
        EXPECT_TRUE(WaitUntil([&] { return LogHas(app.log, "ScannerButton", registered + 1); }, 10000))
            << "told by the press";

        HWND stored = StoredWindow(name);
        EXPECT_EQ(WindowProcess(stored), app.process.pid());
        EXPECT_EQ(RunRole(CrossbitOf(c.other), "post_stored", Quoted(name) + " " + std::to_string(app.process.pid())),
                  0u);
        EXPECT_TRUE(WaitUntil([&] { return LogHas(app.log, "ScannerButton", registered + 2); }, 10000))
            << "the post arrived";
        EXPECT_EQ(CountOf(ReadLines(app.log), "ScannerButton"), registered + 2);

        // A 64-bit listener gets wParam zero-extended; the header's conversion gives the window.
        listener.Stop();
        std::vector<HWND> announced;
        for (const auto& m : listener.Received())
            if (m.first == "NewRegistry")
                announced.push_back(static_cast<HWND>(LongToHandle(static_cast<LONG>(m.second))));
        EXPECT_EQ(announced, std::vector<HWND>{stored});
        EXPECT_EQ(RunRole(CrossbitOf(c.app), "unregister", Quoted(name)), 0u);
        EXPECT_FALSE(InLaunchList(name, c.app));
    }
}

// A press by one bitness starts the application of the other, which takes the press
// through the launch event and PushLaunchPending.
TEST_F(CrossBitness, APressStartsAnApplicationOfTheOtherBitness)
{
    const bool era = TestRunsInStillImageEra();
    struct Case { Bits press, app; } cases[] = {{Bits::x86, Bits::x64}, {Bits::x64, Bits::x86}};
    const std::string name = "Cross Start";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(Name(c.press)) + " press, " + Name(c.app) + " application");
        std::string log = TempPath("crossstart");
        std::string command = Quoted(ProgramOf(c.app, "scanapp")) + " " + Quoted(log) + " " + Quoted(name);
        WriteDb(MakeDb(PrefsImage{}, {{name, command}}));

        EXPECT_EQ(RunRole(CrossbitOf(c.press), "launch", Quoted(name)), 0u);
        WaitUntil([&] { return LogHas(log, "exit"); }, 20000);
        ExpectStartedByThePress(ReadLines(log), era ? 2 : 1);
        EXPECT_FALSE(LaunchEventSignalled()) << "the started application took the hand-over";
        EXPECT_EQ(Parse(ReadDb()).prefs.launchPending, 0);
        EXPECT_EQ(RunRole(CrossbitOf(c.app), "unregister", Quoted(name)), 0u);
        DeleteIfPresent(log);
    }
}

// A press through the hand-over program of one bitness, with its button, reaches an
// application of the other, running or started, which asks for it and gets that button.
TEST_F(CrossBitness, APressOfOneBitnessCarriesItsButtonToAnApplicationOfTheOther)
{
    struct Case { Bits press, app; bool running; } cases[] = {
        {Bits::x86, Bits::x64, true}, {Bits::x64, Bits::x86, true}, {Bits::x86, Bits::x64, false},
        {Bits::x64, Bits::x86, false}};
    const std::string name = "Cross Button";
    const std::string device = "{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\0002";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(Name(c.press)) + " press, " + Name(c.app) + (c.running ? " running" : " started") +
                     " application");
        std::string log = TempPath("crossbutton");
        std::string command = Quoted(ProgramOf(c.app, "buttonapp")) + " " + Quoted(log) + " " + Quoted(name) + " ask " +
                              (c.running ? "30000" : "1500");
        WriteDb(MakeDb(PrefsImage{}, {{name, command}}));
        Process app;
        if (c.running) {
            app = Start(command);
            ASSERT_TRUE(WaitUntil([&] { return LogHas(log, "register 1"); }, 15000));
            Sleep(200);
        }
        Process press = Start(Quoted(ProgramOf(c.press, "kvbenrol")) + " " + name + "# /StiDevice:" + device +
                              " /StiEvent:" + KVBREG32_EVENT_SCAN_TO_EMAIL);
        EXPECT_EQ(press.Wait(20000), 0u);
        const std::string want = std::string(" ") + KVBREG32_EVENT_SCAN_TO_EMAIL + " " + device;
        auto got = [&] {
            for (const auto& line : ReadLines(log))
                if (line.rfind("press 1 ", 0) == 0 && line.size() > want.size() &&
                    line.compare(line.size() - want.size(), want.size(), want) == 0)
                    return true;
            return false;
        };
        EXPECT_TRUE(WaitUntil(got, 10000)) << "the application got the press with its button";
        app.Kill();
        WaitUntil([&] { return c.running || LogHas(log, "exit"); }, 10000);
        EXPECT_EQ(RunRole(CrossbitOf(c.app), "unregister", Quoted(name)), 0u);
        DeleteIfPresent(log);
    }
}

// The legacy manager was a 32-bit program: its Run value is in the 32-bit view. The update
// run by the rundll32 of each bitness, with the DLL of that bitness, removes it.
// A second name of the database in a folder any user may write (as "kvbreg share" lets
// every user make one) stops no write of either bitness: each installation, polling
// change and removal is in the file.
TEST_F(CrossBitness, ASecondNameElsewhereStopsNoWriteOfEitherBitness)
{
    const std::string folder = "C:\\kvbt_elsewhere", other = folder + "\\other.dat";
    CreateDirectoryA(folder.c_str(), nullptr);
    for (Bits bits : {Bits::x86, Bits::x64}) {
        SCOPED_TRACE(Name(bits));
        // Made anew each time: a removal that moves a new file into place leaves the
        // other name with the old one.
        DeleteIfPresent(other);
        ASSERT_TRUE(CreateHardLinkA(other.c_str(), RegDbPath().c_str(), nullptr)) << GetLastError();
        const std::string program = ProgramOf(bits, "crossbit_test_nt40");
        const std::string name = std::string("Linked ") + Name(bits);
        EXPECT_EQ(RunRole(program, "install_once", Quoted(name) + " C:\\linked.exe"), 0u);
        EXPECT_EQ(Parse(ReadDb()).records.size(), 1u);
        EXPECT_EQ(RunRole(program, "polling", "0"), 0u);
        EXPECT_EQ(Parse(ReadDb()).prefs.pollingState, 0);
        EXPECT_EQ(RunRole(program, "polling", "1"), 0u);
        EXPECT_EQ(Parse(ReadDb()).prefs.pollingState, 1);
        EXPECT_EQ(RunRole(program, "unregister", Quoted(name)), 0u);
        EXPECT_EQ(Parse(ReadDb()).records.size(), 0u);
    }
    DeleteIfPresent(other);
    RemoveDirectoryA(folder.c_str());
}

TEST_F(CrossBitness, TheUpdateOfEachBitnessRemovesTheLegacyRunValue)
{
    char system[MAX_PATH], wow64[MAX_PATH];
    ASSERT_TRUE(GetSystemDirectoryA(system, sizeof system));
    ASSERT_TRUE(GetSystemWow64DirectoryA(wow64, sizeof wow64));
    struct Case { Bits bits; std::string rundll32; } cases[] = {
        {Bits::x86, std::string(wow64) + "\\rundll32.exe"}, {Bits::x64, std::string(system) + "\\rundll32.exe"}};
    // No database: the update has no application to register with the still-image service.
    RemoveDb();
    for (const auto& c : cases) {
        SCOPED_TRACE(Name(c.bits));
        HKEY run;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kRunKey, 0, nullptr, 0, KEY_SET_VALUE | KEY_QUERY_VALUE |
                                  KEY_WOW64_32KEY, nullptr, &run, nullptr), ERROR_SUCCESS);
        const char manager[] = "C:\\Program Files\\kvbt\\kvbwatch.exe";
        ASSERT_EQ(RegSetValueExA(run, "kvbwatch", 0, REG_SZ, reinterpret_cast<const BYTE*>(manager), sizeof manager),
                  ERROR_SUCCESS);
        Process host = Start(Quoted(c.rundll32) + " " + Quoted(BinOf(c.bits) + "\\kvbreg32.dll") +
                             ",UpdateButtonSupport");
        DWORD code = host.Wait(30000);
        if (code == kExitTimedOut)
            host.Kill();
        EXPECT_NE(code, kExitTimedOut);
        EXPECT_EQ(RegQueryValueExA(run, "kvbwatch", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
        RegDeleteValueA(run, "kvbwatch");
        RegCloseKey(run);
    }
}

} // namespace

// The child roles, run by the copy of either bitness with the DLL beside it.

KT_CHILD(pointer_size)
{
    (void)argc;
    (void)argv;
    return static_cast<int>(sizeof(void*));
}

// install TAG COUNT: once the go event is set, installs "TAG 0" ... "TAG COUNT-1".
KT_CHILD(install)
{
    if (argc < 2)
        return 2;
    HANDLE go = OpenEventA(SYNCHRONIZE, FALSE, kGoEvent);
    if (!go || WaitForSingleObject(go, 10000) != WAIT_OBJECT_0)
        return 3;
    CloseHandle(go);
    int failed = 0;
    for (int n = 0, count = std::atoi(argv[1]); n < count; ++n) {
        std::string name = std::string(argv[0]) + " " + std::to_string(n);
        std::string command = "C:\\Apps\\" + std::string(argv[0]) + "\\" + std::to_string(n) + ".exe";
        failed += InstallLaunchApp(name.c_str(), command.c_str()) == 0;
    }
    return failed == 0 ? 0 : 1;
}

// launch NAME: a button press for the application.
KT_CHILD(launch)
{
    return argc >= 1 && LaunchApplication(argv[0]) ? 0 : 1;
}

KT_CHILD(unregister)
{
    return argc >= 1 && UnregisterLaunchApp(argv[0]) ? 0 : 1;
}

// install_once NAME COMMAND: one installation, told by the exit code.
KT_CHILD(install_once)
{
    return argc >= 2 && InstallLaunchApp(argv[0], argv[1]) != 0 ? 0 : 1;
}

// polling STATE
KT_CHILD(polling)
{
    return argc >= 1 && SetPollingState(std::atoi(argv[0])) ? 0 : 1;
}

// post_stored NAME PID: the record's window, read back from the file, is a window of
// process PID, and a "ScannerButton" posted to it is taken.
KT_CHILD(post_stored)
{
    if (argc < 2)
        return 2;
    HWND window = StoredWindow(argv[0]);
    if (!window || !IsWindow(window))
        return 3;
    if (WindowProcess(window) != std::strtoul(argv[1], nullptr, 10))
        return 4;
    return PostMessageA(window, RegisterWindowMessageA(KVBREG32_MSG_SCANNER_BUTTON), 0, 0) ? 0 : 5;
}
