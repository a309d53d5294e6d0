// SPDX-License-Identifier: MIT
// Which button: a press carries its still-image device and event from the start, and the
// application it reaches asks for it (GetButtonPress); presses that come while a copy of
// the application is starting wait for that copy instead of starting more.
#include "kvbreg32.h"
#include "support/files.h"
#include "support/logimage.h"
#include "support/processes.h"
#include "support/scanapp_log.h"
#include "support/shared_objects.h"
#include "support/stopwatch.h"
#include "support/test_main.h"
#include "support/tool_run.h"
#include "support/windows.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <set>
#include <sstream>

using namespace kt;

namespace {

const char kName[] = "Button Desk";
constexpr char kDevice[] = "{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\0001";
// A device's own event, beside the well-known ones.
constexpr char kOwnEvent[] = "{1C0FFEE1-2222-4333-8444-555566667777}";
// GetButtonPress's stated bound, and what a loaded machine may add to a process's step.
constexpr DWORD kPressWaitMs = 3000;
constexpr DWORD kSlackMs = 1500;

std::string Quoted(const std::string& s)
{
    return "\"" + s + "\"";
}

// What buttonapp logged for one press it handled.
struct PressLine {
    DWORD result = 0, number = 0, outcome = 0, flags = 0;
    std::string event, device;
};

std::vector<PressLine> PressLines(const std::string& log)
{
    std::vector<PressLine> found;
    for (const std::string& line : ReadLines(log)) {
        if (line.rfind("press ", 0) != 0)
            continue;
        std::istringstream in(line.substr(6));
        PressLine p;
        in >> p.result >> p.number >> p.outcome >> p.flags >> p.event >> p.device;
        if (p.event == "-")
            p.event.clear();
        if (p.device == "-")
            p.device.clear();
        found.push_back(p);
    }
    return found;
}

std::string AppCommand(const std::string& program, const std::string& log, const std::string& mode,
                       DWORD lifetimeMs, DWORD startMs = 0)
{
    return Quoted(program) + " " + Quoted(log) + " " + Quoted(kName) + " " + mode + " " + std::to_string(lifetimeMs) +
           " " + std::to_string(startMs);
}

// The hand-over program as the still-image service runs it for a press of `event`.
DWORD PressThroughEnrol(const std::string& bin, const std::string& event, DWORD timeoutMs = 20000)
{
    Process p = Start(Quoted(bin + "\\kvbenrol.exe") + " " + kName + "# /StiDevice:" + kDevice + " /StiEvent:" + event);
    return p.Wait(timeoutMs);
}

Process StartEnrol(const std::string& bin, const std::string& event)
{
    return Start(Quoted(bin + "\\kvbenrol.exe") + " " + kName + "# /StiDevice:" + kDevice + " /StiEvent:" + event);
}

// A scanning application of the build in `bin`, running until killed.
struct RunningButtonApp {
    RunningButtonApp(const std::string& bin, const std::string& mode)
        : log(TempPath("buttonapp")), process(Start(AppCommand(bin + "\\buttonapp.exe", log, mode, 60000)))
    {
        ready = process.started() && WaitUntil([&] { return CountOf(ReadLines(log), "register 1") == 1; }, 15000);
        // The registration's own messages are dropped before the application goes on.
        Sleep(200);
    }
    ~RunningButtonApp()
    {
        process.Kill();
        DeleteIfPresent(log);
    }
    size_t Presses() { return PressLines(log).size(); }
    std::string log;
    Process process;
    bool ready = false;
};

class ButtonPress : public testing::Test {
protected:
    void SetUp() override
    {
        ResetLaunchEvent();
        RemoveLog();
        WriteDb(InitialDb());
    }
    void TearDown() override
    {
        RemoveLog();
        RemoveDb();
    }
};

// Each well-known event, a device's own, and the wide-character forms, reach the running
// application in order and each once, with the entry whole the first time it is seen.
TEST_F(ButtonPress, APressThroughTheHandOverReachesTheRunningApplicationWithItsButton)
{
    for (const char* mode : {"ask", "askw"}) {
        SCOPED_TRACE(mode);
        RemoveLog();
        RunningButtonApp app(ExeDir(), mode);
        ASSERT_TRUE(app.ready);
        const std::vector<std::string> events = {KVBREG32_EVENT_SCAN, KVBREG32_EVENT_SCAN_TO_EMAIL,
                                                 KVBREG32_EVENT_SCAN_TO_PRINT, kOwnEvent};
        for (size_t i = 0; i < events.size(); ++i) {
            SCOPED_TRACE(events[i]);
            EXPECT_EQ(PressThroughEnrol(ExeDir(), events[i]), 0u);
            ASSERT_TRUE(WaitUntil([&] { return app.Presses() == i + 1; }, kPressWaitMs + 5000));
            PressLine p = PressLines(app.log).back();
            EXPECT_EQ(p.result, static_cast<DWORD>(KVBREG32_PRESS_BUTTON));
            EXPECT_EQ(p.outcome, static_cast<DWORD>(KVBREG32_OUTCOME_TOLD));
            EXPECT_EQ(p.event, events[i]);
            EXPECT_EQ(p.device, kDevice);
        }
        // The wide form of the press, with a device the code page holds.
        Process wide = Start(Quoted(HelperPath("presser")) + " exw " + Quoted(kName) + " \"scanner \xc3\xa9\" " +
                             KVBREG32_EVENT_SCAN_TO_OCR);
        EXPECT_EQ(wide.Wait(20000), 0u);
        ASSERT_TRUE(WaitUntil([&] { return app.Presses() == events.size() + 1; }, kPressWaitMs + 5000));
        PressLine p = PressLines(app.log).back();
        EXPECT_EQ(p.event, KVBREG32_EVENT_SCAN_TO_OCR);
        EXPECT_EQ(p.device.rfind("scanner", 0), 0u) << p.device;
        std::vector<PressLine> all = PressLines(app.log);
        for (size_t i = 1; i < all.size(); ++i)
            EXPECT_GT(all[i].number, all[i - 1].number) << "in order, each once";
    }
}

TEST_F(ButtonPress, ThePressThatStartsTheApplicationCarriesItsButton)
{
    for (const char* mode : {"ask", "askw"}) {
        SCOPED_TRACE(mode);
        std::string log = TempPath("buttonstart");
        WriteDb(MakeDb(PrefsImage{}, {{kName, AppCommand(HelperPath("buttonapp"), log, mode, 1500)}}));
        EXPECT_EQ(PressThroughEnrol(ExeDir(), KVBREG32_EVENT_SCAN_TO_FAX), 0u);
        ASSERT_TRUE(WaitForHelperExit(log)) << "the press did not start the application";
        std::vector<PressLine> presses = PressLines(log);
        ASSERT_EQ(presses.size(), 1u);
        EXPECT_EQ(presses[0].result, static_cast<DWORD>(KVBREG32_PRESS_BUTTON));
        EXPECT_EQ(presses[0].outcome, static_cast<DWORD>(KVBREG32_OUTCOME_STARTED));
        EXPECT_EQ(presses[0].event, KVBREG32_EVENT_SCAN_TO_FAX);
        EXPECT_EQ(presses[0].device, kDevice);
        DeleteIfPresent(log);
    }
}

TEST_F(ButtonPress, TwoButtonsPressedInQuickSuccessionAreToldApart)
{
    RunningButtonApp app(ExeDir(), "ask");
    ASSERT_TRUE(app.ready);
    Process first = StartEnrol(ExeDir(), KVBREG32_EVENT_SCAN);
    Process second = StartEnrol(ExeDir(), KVBREG32_EVENT_SCAN_TO_EMAIL);
    EXPECT_EQ(first.Wait(20000), 0u);
    EXPECT_EQ(second.Wait(20000), 0u);
    ASSERT_TRUE(WaitUntil([&] { return app.Presses() == 2; }, kPressWaitMs + 5000));
    Sleep(300);
    std::vector<PressLine> presses = PressLines(app.log);
    ASSERT_EQ(presses.size(), 2u);
    EXPECT_NE(presses[0].number, presses[1].number);
    std::set<std::string> events = {presses[0].event, presses[1].event};
    EXPECT_EQ(events, (std::set<std::string>{KVBREG32_EVENT_SCAN, KVBREG32_EVENT_SCAN_TO_EMAIL}));
}

TEST_F(ButtonPress, APressByLaunchApplicationHasNoButton)
{
    RunningButtonApp app(ExeDir(), "ask");
    ASSERT_TRUE(app.ready);
    Process press = Start(Quoted(HelperPath("presser")) + " name " + Quoted(kName));
    EXPECT_EQ(press.Wait(20000), 0u);
    ASSERT_TRUE(WaitUntil([&] { return app.Presses() == 1; }, kPressWaitMs + 5000));
    PressLine p = PressLines(app.log).back();
    EXPECT_EQ(p.result, static_cast<DWORD>(KVBREG32_PRESS_NO_BUTTON));
    EXPECT_EQ(p.outcome, static_cast<DWORD>(KVBREG32_OUTCOME_TOLD));
    EXPECT_NE(p.number, 0u);
    EXPECT_TRUE(p.event.empty() && p.device.empty());
}

// A directory where the log belongs: no press is logged, the press still arrives, and the
// application hears "none" within the bound.
TEST_F(ButtonPress, ALogThatCannotBeWrittenGivesNoneWithinTheBoundAndThePressArrives)
{
    ASSERT_TRUE(CreateDirectoryA(PressLogPath().c_str(), nullptr));
    RunningButtonApp app(ExeDir(), "ask");
    ASSERT_TRUE(app.ready);
    Stopwatch since;
    EXPECT_EQ(PressThroughEnrol(ExeDir(), KVBREG32_EVENT_SCAN), 0u);
    ASSERT_TRUE(WaitUntil([&] { return app.Presses() == 1; }, kPressWaitMs + kSlackMs + 5000)) << "the press arrived";
    EXPECT_LT(since.Ms(), kPressWaitMs + kSlackMs + 1000);
    EXPECT_EQ(PressLines(app.log).back().result, static_cast<DWORD>(KVBREG32_PRESS_NONE));
}

// In this process: the arguments refused at once, and the number an application holds from
// a log replaced since.
TEST_F(ButtonPress, TheCallRefusesBadArgumentsAndFollowsALogStartedAfresh)
{
    HWND window = OwnWindow("button press");
    WriteDb(MakeDb(PrefsImage{}, {{kName, "C:\\Apps\\button.exe", WindowValue(window)}}));
    KVBREG32_BUTTON_PRESS press = {};
    press.cbSize = sizeof press - 1;
    Stopwatch refused;
    EXPECT_EQ(GetButtonPress(kName, 0, &press), static_cast<DWORD>(KVBREG32_PRESS_NONE));
    EXPECT_EQ(GetButtonPress(kName, 0, nullptr), static_cast<DWORD>(KVBREG32_PRESS_NONE));
    press.cbSize = sizeof press;
    EXPECT_EQ(GetButtonPress(nullptr, 0, &press), static_cast<DWORD>(KVBREG32_PRESS_NONE));
    KVBREG32_BUTTON_PRESSW wide = {};
    wide.cbSize = sizeof wide;
    EXPECT_EQ(GetButtonPressW(L"Button \x4e00 Desk", 0, &wide), static_cast<DWORD>(KVBREG32_PRESS_NONE))
        << "a name the code page lacks";
    EXPECT_LT(refused.Ms(), 1000u) << "refused at once";

    // A log of 40 presses, then one started afresh (the old one damaged): numbers from 1.
    for (int i = 0; i < 40; ++i)
        LaunchApplicationEx(kName, kDevice, KVBREG32_EVENT_SCAN);
    ASSERT_EQ(GetButtonPress(kName, 39, &press), static_cast<DWORD>(KVBREG32_PRESS_BUTTON));
    EXPECT_EQ(press.dwNumber, 40u);
    const DWORD held = press.dwNumber;
    Bytes damaged = ReadLog();
    damaged[20] ^= 0xFF;   // the header's checksum
    WriteFileBytes(PressLogPath(), damaged);
    LaunchApplicationEx(kName, kDevice, KVBREG32_EVENT_SCAN_TO_EMAIL);
    ASSERT_EQ(ReadLogView().next, 2u) << "the log started afresh";
    EXPECT_EQ(GetButtonPress(kName, held, &press), static_cast<DWORD>(KVBREG32_PRESS_BUTTON));
    EXPECT_EQ(press.dwNumber, 1u);
    EXPECT_STREQ(press.szEvent, KVBREG32_EVENT_SCAN_TO_EMAIL);
    // Another application's press in between is skipped.
    WriteDb(MakeDb(PrefsImage{}, {{"Other Desk", "C:\\Apps\\other.exe", WindowValue(window)},
                                  {kName, "C:\\Apps\\button.exe", WindowValue(window)}}));
    LaunchApplicationEx("Other Desk", kDevice, KVBREG32_EVENT_SCAN);
    LaunchApplicationEx(kName, kDevice, KVBREG32_EVENT_SCAN_TO_FILM);
    EXPECT_EQ(GetButtonPress(kName, 1, &press), static_cast<DWORD>(KVBREG32_PRESS_BUTTON));
    EXPECT_EQ(press.dwNumber, 3u);
    EXPECT_STREQ(press.szEvent, KVBREG32_EVENT_SCAN_TO_FILM);
    DestroyWindow(window);
}

// kvbreg log names the well-known events beside their GUIDs, in text and JSON; a device's
// own event is shown by its GUID alone, and kvbreg check says nothing of either.
TEST_F(ButtonPress, KvbregLogNamesTheEvents)
{
    HWND window = OwnWindow("button names");
    WriteDb(MakeDb(PrefsImage{}, {{kName, "C:\\Apps\\button.exe", WindowValue(window)}}));
    LaunchApplicationEx(kName, kDevice, KVBREG32_EVENT_SCAN_TO_EMAIL);
    LaunchApplicationEx(kName, kDevice, kOwnEvent);
    ToolResult text = RunKvbreg("log");
    EXPECT_TRUE(Has(text.out, std::string("event ") + KVBREG32_EVENT_SCAN_TO_EMAIL + " (scan to e-mail)")) << text.out;
    EXPECT_TRUE(Has(text.out, std::string("event ") + kOwnEvent + "\r\n") || Has(text.out, std::string("event ") + kOwnEvent + "\n"))
        << text.out;
    ToolResult json = RunKvbreg("log --json");
    EXPECT_TRUE(Has(json.out, "\"eventName\": \"scan to e-mail\"")) << json.out;
    EXPECT_TRUE(Has(json.out, "\"eventName\": null")) << json.out;
    ToolResult check = RunKvbreg("check");
    EXPECT_FALSE(Has(check.out + check.err, "event")) << check.out << check.err;
    DestroyWindow(window);
}

// Twenty presses 60 ms apart while the application is not running, and takes half a second
// to start: one copy starts, and it handles all twenty, whether it asks for each press or follows the rule of the ten
// exports alone; with a log that cannot be written, too.
TEST_F(ButtonPress, PressesWhileTheApplicationStartsStartOneCopyThatHandlesThemAll)
{
    struct Case { const char* name; const char* mode; bool logWritable; } cases[] = {
        {"asking", "ask", true}, {"by the press rule", "rule", true}, {"by the press rule, log unwritable", "rule", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveLog();
        if (!c.logWritable) {
            ASSERT_TRUE(CreateDirectoryA(PressLogPath().c_str(), nullptr));
        }
        ResetLaunchEvent();
        std::string log = TempPath("burst");
        WriteDb(MakeDb(PrefsImage{}, {{kName, AppCommand(HelperPath("buttonapp"), log, c.mode, 4000, 500)}}));
        constexpr int kPresses = 20;
        std::vector<Process> presses;
        for (int i = 0; i < kPresses; ++i) {
            presses.push_back(StartEnrol(ExeDir(), i % 2 ? KVBREG32_EVENT_SCAN : KVBREG32_EVENT_SCAN_TO_EMAIL));
            Sleep(60);
        }
        for (auto& p : presses)
            EXPECT_EQ(p.Wait(30000), 0u);
        ASSERT_TRUE(WaitUntil([&] { return CountOf(ReadLines(log), "exit") == CountOf(ReadLines(log), "ran"); },
                              20000));
        std::vector<std::string> lines = ReadLines(log);
        EXPECT_EQ(CountOf(lines, "ran"), 1) << "copies started";
        if (std::string(c.mode) == "rule") {
            EXPECT_EQ(CountOf(lines, "scan"), kPresses);
        } else {
            std::vector<PressLine> got = PressLines(log);
            EXPECT_EQ(got.size(), static_cast<size_t>(kPresses));
            std::set<DWORD> numbers;
            for (const auto& p : got) {
                EXPECT_EQ(p.result, static_cast<DWORD>(KVBREG32_PRESS_BUTTON));
                numbers.insert(p.number);
            }
            EXPECT_EQ(numbers.size(), static_cast<size_t>(kPresses)) << "each press once";
        }
        if (c.logWritable) {
            // Each entry says what became of its press: one start, the rest told, and the
            // presses that came while the copy started say that they waited for it.
            LogView view = ReadLogView();
            int started = 0, told = 0;
            for (const auto& e : view.entries) {
                started += e.outcome == kStarted;
                told += e.outcome == kTold;
            }
            EXPECT_EQ(started, 1);
            EXPECT_EQ(told, kPresses - 1);
            EXPECT_TRUE(Has(RunKvbreg("log --json").out, "\"heldForStart\": true"));
        }
        DeleteIfPresent(log);
        RemoveLog();
    }
}

} // namespace
