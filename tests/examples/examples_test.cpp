// SPDX-License-Identifier: MIT
// The SDK's examples as their users run them: the setup step installs and uninstalls the
// scanning application, which scans exactly once per press of the button, whether the
// press finds it running or starts it, and never without one.
#include "kvbreg32.h"
#include "support/dbimage.h"
#include "support/era.h"
#include "support/files.h"
#include "support/processes.h"
#include "support/same_db.h"
#include "support/shared_objects.h"
#include "support/still_image_list.h"
#include "support/test_main.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <functional>
#include <optional>

using namespace kt;

namespace {

// The name both examples use.
const char kAppName[] = "Example Scan App";
constexpr DWORD kRunBoundMs = 20000;

std::string Version()
{
    return TestRunsInStillImageEra() ? "winxp" : "nt40";
}

std::string Quoted(const std::string& s)
{
    return "\"" + s + "\"";
}

DWORD RunToEnd(const std::string& commandLine)
{
    Process p = Start(commandLine);
    return p.Wait(kRunBoundMs);
}

// The setup step of this test's Windows version.
DWORD RunSetupStep(const std::string& args)
{
    return RunToEnd(Quoted(HelperPath("setup_step_" + Version())) + " " + args);
}

std::optional<RecordImage> AppRecord()
{
    for (const RecordImage& r : Parse(ReadDb()).records)
        if (r.name == kAppName)
            return r;
    return std::nullopt;
}

HWND RegisteredWindow()
{
    std::optional<RecordImage> r = AppRecord();
    return r ? static_cast<HWND>(ULongToHandle(r->wnd)) : nullptr;
}

std::string TitleOf(HWND window)
{
    char title[256] = "";
    GetWindowTextA(window, title, sizeof title);
    return title;
}

// A running scan_app, however it was started: found through the window it registered,
// once it has finished starting (its title no longer says "starting").
class RunningApp {
public:
    // Waits for an instance whose registered window is not `previous`.
    explicit RunningApp(HWND previous)
    {
        HWND found = nullptr;
        bool ready = WaitUntil([&] {
            found = RegisteredWindow();
            if (!found || found == previous || !IsWindow(found))
                return false;
            std::string title = TitleOf(found);
            return !title.empty() && title.find("starting") == std::string::npos;
        }, kRunBoundMs);
        if (!ready)
            return;
        DWORD pid = 0;
        GetWindowThreadProcessId(found, &pid);
        process_ = OpenProcess(SYNCHRONIZE, FALSE, pid);
        if (process_)
            window_ = found;
    }
    ~RunningApp() { Close(); }
    bool ready() const { return window_ != nullptr; }
    HWND window() const { return window_; }
    // As the user closes it: after everything posted to it before; true once it has ended.
    bool Close()
    {
        if (!process_)
            return true;
        PostMessageA(window_, WM_CLOSE, 0, 0);
        bool ended = WaitForSingleObject(process_, kRunBoundMs) == WAIT_OBJECT_0;
        CloseHandle(process_);
        process_ = nullptr;
        return ended;
    }
private:
    HWND window_ = nullptr;
    HANDLE process_ = nullptr;
};

// The ways a press comes: from a button handler calling LaunchApplication, and in the
// still-image era from the service running the command line it was given for the
// application (the hand-over program beside it).
struct PressWay {
    const char* name;
    std::function<DWORD()> press;
};

std::vector<PressWay> PressWaysOfThisEra()
{
    std::vector<PressWay> ways = {
        {"LaunchApplication", [] { return RunToEnd(Quoted(HelperPath("presser")) + " name " + Quoted(kAppName)); }},
    };
    if (TestRunsInStillImageEra())
        ways.push_back({"the still-image service's command line", [] {
            std::optional<std::string> entry = LaunchListEntry(kAppName);
            return entry ? RunToEnd(FilledLaunchEntry(*entry)) : kExitNotStarted;
        }});
    return ways;
}

class Examples : public testing::Test {
protected:
    void SetUp() override
    {
        RemoveDb();
        ForgetLaunchEntries({kAppName});
        ResetLaunchEvent();
        scans_ = TempPath("scans");
        app_ = HelperPath("scan_app_" + Version());
        command_ = Quoted(app_) + " " + Quoted(scans_);
    }
    void TearDown() override
    {
        UnregisterLaunchApp(kAppName);
        ForgetLaunchEntries({kAppName});
        DeleteIfPresent(scans_);
        RemoveDb();
    }
    void Install() { ASSERT_EQ(RunSetupStep("install " + Quoted(app_) + " " + Quoted(scans_)), 0u); }
    int Scans() const { return static_cast<int>(ReadLines(scans_).size()); }

    std::string scans_, app_, command_;
};

TEST_F(Examples, TheSetupStepInstallsAndUninstalls)
{
    const bool era = TestRunsInStillImageEra();
    Install();
    std::optional<RecordImage> r = AppRecord();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->path, command_);
    EXPECT_EQ(r->wnd, 0u);
    EXPECT_EQ(r->newFlag, 1u);
    EXPECT_EQ(LaunchListEntry(kAppName).has_value(), era);

    EXPECT_EQ(RunSetupStep("uninstall"), 0u);
    EXPECT_FALSE(AppRecord());
    EXPECT_FALSE(LaunchListEntry(kAppName).has_value());
    EXPECT_EQ(RunSetupStep("uninstall"), 0u) << "a second uninstall finds nothing to do";
    EXPECT_EQ(RunSetupStep("install"), 2u) << "a wrong command line";
}

TEST_F(Examples, TheSetupStepSaysWhenNothingCouldBeInstalled)
{
    // A database that holds all the records it can: nothing more can be stored.
    std::vector<RecordImage> full;
    for (int i = 0; i < 65535; ++i)
        full.push_back({"App " + std::to_string(i), "C:\\app.exe"});
    PrefsImage prefs;
    prefs.defaultApp = 0;
    Bytes before = MakeDb(prefs, full);
    WriteDb(before);
    EXPECT_EQ(RunSetupStep("install " + Quoted(app_) + " " + Quoted(scans_)), 1u);
    EXPECT_TRUE(SameDb(ReadDb(), before));
    EXPECT_FALSE(LaunchListEntry(kAppName).has_value());
}

// The setup step on a database that can be read and not written (made so by the host
// around the check role: tests/support/immutable_file_run.sh): both steps say they failed,
// and the application stays where it was, in the file and in the launch list.
std::string InstallArgs()
{
    return "install " + Quoted(HelperPath("scan_app_" + Version())) + " " + Quoted(WindowsDir() + "\\scans.txt");
}

KT_CHILD(unwritable_prepare)
{
    (void)argc;
    (void)argv;
    RemoveDb();
    ForgetLaunchEntries({kAppName});
    return RunSetupStep(InstallArgs()) == 0 ? 0 : 1;
}

KT_CHILD(unwritable_check)
{
    (void)argc;
    (void)argv;
    int failures = 0;
    struct Case { const char* name; std::string args; } cases[] = {
        {"uninstall", "uninstall"},
        {"install again", InstallArgs()},
    };
    for (const auto& c : cases) {
        DWORD code = RunSetupStep(c.args);
        bool kept = AppRecord().has_value() && LaunchListEntry(kAppName).has_value() == TestRunsInStillImageEra();
        if (code != 1 || !kept) {
            std::printf("%s: exit code %lu (want 1), %s\n", c.name, static_cast<unsigned long>(code),
                        kept ? "still registered" : "no longer registered everywhere");
            ++failures;
        }
    }
    return failures;
}

KT_CHILD(unwritable_cleanup)
{
    (void)argc;
    (void)argv;
    RunSetupStep("uninstall");
    RemoveDb();
    ForgetLaunchEntries({kAppName});
    return 0;
}

TEST_F(Examples, WithoutAPressItNeverScans)
{
    Install();
    // Started by hand twice: the second start finds the first one's entry, window gone.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        HWND before = RegisteredWindow();
        Process started = Start(command_);
        RunningApp app(before);
        ASSERT_TRUE(app.ready()) << "the application did not register";
        EXPECT_TRUE(app.Close());
        EXPECT_EQ(Scans(), 0);
        // It stays registered after its exit.
        ASSERT_TRUE(AppRecord());
        EXPECT_EQ(LaunchListEntry(kAppName).has_value(), TestRunsInStillImageEra());
    }
}

TEST_F(Examples, APressThatFindsItRunningScansOnce)
{
    Install();
    int want = 0;
    for (const PressWay& way : PressWaysOfThisEra()) {
        SCOPED_TRACE(way.name);
        for (int presses : {1, 2}) {
            Process started = Start(command_);
            RunningApp app(RegisteredWindow());
            ASSERT_TRUE(app.ready()) << "the application did not register";
            for (int i = 0; i < presses; ++i)
                EXPECT_EQ(way.press(), 0u);
            EXPECT_TRUE(app.Close());
            want += presses;
            EXPECT_EQ(Scans(), want) << presses << " presses";
        }
    }
}

TEST_F(Examples, APressThatStartsItScansOnce)
{
    Install();
    int want = 0;
    for (const PressWay& way : PressWaysOfThisEra()) {
        SCOPED_TRACE(way.name);
        HWND before = RegisteredWindow();
        EXPECT_EQ(way.press(), 0u);
        RunningApp app(before);
        ASSERT_TRUE(app.ready()) << "the press did not start the application";
        // One more press while the started one runs.
        EXPECT_EQ(way.press(), 0u);
        EXPECT_TRUE(app.Close());
        want += 2;
        EXPECT_EQ(Scans(), want);
        EXPECT_FALSE(LaunchEventSignalled());
    }
}

// Twenty presses 60 ms apart while the application is closed: one copy starts and scans
// twenty times. In the still-image era each press comes through the service's command
// line, with its button, which the application acts on.
TEST_F(Examples, PressesWhileItStartsStartOneCopyThatScansForEach)
{
    Install();
    constexpr int kPresses = 20;
    const bool era = TestRunsInStillImageEra();
    std::optional<std::string> entry = LaunchListEntry(kAppName);
    ASSERT_EQ(entry.has_value(), era);
    HWND before = RegisteredWindow();
    std::vector<Process> presses;
    for (int i = 0; i < kPresses; ++i) {
        presses.push_back(era ? Start(FilledLaunchEntry(*entry))
                              : Start(Quoted(HelperPath("presser")) + " name " + Quoted(kAppName)));
        Sleep(60);
    }
    for (auto& p : presses)
        EXPECT_EQ(p.Wait(kRunBoundMs), 0u);
    RunningApp app(before);
    ASSERT_TRUE(app.ready());
    ASSERT_TRUE(WaitUntil([&] { return Scans() == kPresses; }, kRunBoundMs)) << Scans() << " scans";
    HWND window = app.window();
    EXPECT_TRUE(app.Close());
    EXPECT_EQ(Scans(), kPresses);
    EXPECT_EQ(RegisteredWindow(), window) << "one copy registered";
    const std::string want = era ? "scanned: scan" : "scanned: scan (button not known)";
    for (const std::string& line : ReadLines(scans_))
        EXPECT_EQ(line, want);
}

} // namespace
