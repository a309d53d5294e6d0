// SPDX-License-Identifier: MIT
// A button press reaches the application: a running one is told, a closed one started.
#include "kvbreg32.h"
#include "support/era.h"
#include "support/files.h"
#include "support/processes.h"
#include "support/same_db.h"
#include "support/scanapp_log.h"
#include "support/shared_objects.h"
#include "support/still_image_list.h"
#include "support/windows.h"
#include <gtest/gtest.h>
#include <algorithm>

using namespace kt;

namespace {

// Checks what a launch call does to the database file, the launch event and the target program.
// The tests write a database image, call LaunchApplication or LaunchExe through the library, then
// compare the stored bytes, the event's state and the helper program's log. Outcomes covered are a
// running target, a closed one that starts, one that cannot start, and no match. Where the
// still-image era matters, the expected values branch on TestRunsInStillImageEra. The event is
// shared between tests, so the fixture resets it around them.
bool InStillImageList(const std::string& name)
{
    return LaunchListEntry(name).has_value();
}

// The command line by which the scanning application is installed: it logs to `log`. The
// application's copy stands for a Windows version of this test's era (on Windows, where
// the system answers for every copy, any copy runs as the system it is on).
std::string ScanAppCommand(const std::string& log, const std::string& name)
{
    const std::string copy = TestRunsInStillImageEra() ? "scanapp_winxp" : "scanapp_nt40";
    // All three parts are quoted because the paths and names such as "Scan Desk" may contain
    // spaces and must reach the helper as single arguments.
    return "\"" + HelperPath(copy) + "\" \"" + log + "\" \"" + name + "\"";
}

// A signal left by one test would make the next one's check of the event wrong, hence the reset on
// both sides. The fatal assertion in SetUp keeps a test body from running when the reset fails.
class Launch : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ResetLaunchEvent()) << "the library makes the event when it is loaded"; }
    void TearDown() override { ResetLaunchEvent(); }
};

TEST_F(Launch, ARunningApplicationIsToldAndNothingIsStarted)
{
    Listener first({"ScannerButton"}), second({"ScannerButton"});
    ASSERT_TRUE(first.ready() && second.ready());
    std::string log = TempPath("notstarted");
    std::string command = ScanAppCommand(log, "Scan Desk");
    PrefsImage prefs;
    // The starting value matters because the whole image is compared afterwards: it has to be 0
    // still after the press.
    prefs.launchPending = 0;
    // Two records share a command line; only the first in file order is dispatched.
    Bytes before = MakeDb(prefs, {{"Scan Desk", command, WindowValue(first.window())}, {"Other", command, WindowValue(second.window())}});

    struct Case { const char* name; BOOL (WINAPI* call)(LPCSTR); std::string arg; } cases[] = {
        {"by name in other letter case", LaunchApplication, "sCAN dESK"},
        {"by command line in other letter case", LaunchExe, [&] { std::string s = command;
             std::transform(s.begin(), s.end(), s.begin(), ::toupper); return s; }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rewriting the image undoes the path stored by the previous case, so the second case
        // proves its own write.
        WriteDb(before);
        EXPECT_EQ(c.call(c.arg.c_str()), TRUE);
        Bytes expected = before;
        // The stored path is the record's command line in the record's letter case, even when the
        // argument was passed in capitals.
        for (size_t i = 0; i < command.size(); ++i)
            expected[kOffLaunchPath + i] = static_cast<uint8_t>(command[i]);
        EXPECT_TRUE(SameDb(ReadDb(), expected)) << "only LaunchAppPath changes";
        EXPECT_FALSE(LaunchEventSignalled());
    }
    first.Stop();
    second.Stop();
    // Two cases press once each, so the first window counts 2; the second record has the same
    // command line and still gets none.
    EXPECT_EQ(first.Count("ScannerButton"), 2);
    EXPECT_EQ(second.Count("ScannerButton"), 0);
    // A program started by mistake would need a moment to create its log, so the check for its
    // absence waits first.
    Sleep(300);
    EXPECT_FALSE(FileExists(log)) << "nothing was started";
}

TEST_F(Launch, AClosedApplicationIsStartedAndTakesThePress)
{
    const bool era = TestRunsInStillImageEra();
    std::string log = TempPath("started");
    std::string command = ScanAppCommand(log, "Scan Desk");
    // Unlike the records of the previous test, this one has no window value, which is what makes
    // the application a closed one.
    WriteDb(MakeDb(PrefsImage{}, {{"Scan Desk", command}}));

    EXPECT_EQ(LaunchApplication("Scan Desk"), TRUE);
    // The helper runs as a separate process; its log is read after it has exited so that the lines
    // are complete.
    WaitForHelperExit(log);
    ExpectStartedByThePress(ReadLines(log), era ? 2 : 1);
    EXPECT_FALSE(LaunchEventSignalled()) << "the started application took the hand-over";

    DbView db = Parse(ReadDb());
    EXPECT_EQ(db.prefs.launchPending, 0);
    std::string upper = command;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    // After a successful start the stored path is in capitals. A press told to a running window,
    // or a failed start, leaves it in the record's own case.
    EXPECT_EQ(db.prefs.launchAppPath, upper);

    // A second application registering afterwards gets no press through the event.
    std::string otherLog = TempPath("second");
    Process other = Start(ScanAppCommand(otherLog, "Photo Tool"));
    WaitForHelperExit(otherLog);
    auto otherLines = ReadLines(otherLog);
    // The era adds one to this count, just as it raises the figure expected for the first
    // application from 1 to 2.
    EXPECT_EQ(CountOf(otherLines, "ScannerButton"), era ? 1 : 0);
    EXPECT_EQ(CountOf(otherLines, "pending 1"), 0);

    UnregisterLaunchApp("Scan Desk");
    UnregisterLaunchApp("Photo Tool");
    DeleteIfPresent(log);
    DeleteIfPresent(otherLog);
}

TEST_F(Launch, AnApplicationThatCannotStartIsDropped)
{
    const bool era = TestRunsInStillImageEra();
    std::string notAProgram = TempPath("notaprogram") + ".exe";
    // The file exists but holds 64 letters and no program header, so the start fails for another
    // reason than a missing file.
    WriteFileBytes(notAProgram, Bytes(64, 'x'));
    struct Case { const char* name; std::string command; } cases[] = {
        {"missing program", WindowsDir() + "\\nowhere\\missing.exe"},
        {"not a program", "\"" + notAProgram + "\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteDb(InitialDb());
        // A second record shows that a failed start drops the failing entry and leaves its
        // neighbour in place.
        ASSERT_NE(InstallLaunchApp("Keeper", "C:\\Apps\\keeper.exe"), 0u);
        ASSERT_NE(InstallLaunchApp("Gone App", c.command.c_str()), 0u);
        EXPECT_EQ(InStillImageList("Gone App"), era);

        EXPECT_EQ(LaunchApplication("gone app"), TRUE);
        DbView db = Parse(ReadDb());
        ASSERT_EQ(db.records.size(), 1u);
        EXPECT_EQ(db.records[0].name, "Keeper");
        EXPECT_FALSE(InStillImageList("Gone App"));
        // A failed start still returns TRUE and leaves the pending flag at 1 with the path stored,
        // since no application came up to take the press.
        EXPECT_EQ(db.prefs.launchPending, 1);
        EXPECT_EQ(db.prefs.launchAppPath, c.command);
        EXPECT_FALSE(LaunchEventSignalled());
        // Done inside the loop so that the next case does not begin with this name still
        // registered.
        UnregisterLaunchApp("Keeper");
    }
    DeleteIfPresent(notAProgram);
}

TEST_F(Launch, NothingMatchesNothingHappens)
{
    // 300 characters exceed both the 128-byte name field and the 260-byte command line field.
    std::string huge(300, 'a');
    Bytes records = MakeDb(PrefsImage{}, {{std::string(127, 'a'), std::string(259, 'a')}});
    // The fields without their NUL end at the field's end.
    for (size_t i = 0; i < 128; ++i)
        records[280 + i] = 'a';
    for (size_t i = 0; i < 260; ++i)
        records[280 + 128 + i] = 'a';
    struct Case { const char* name; Bytes db; BOOL (WINAPI* call)(LPCSTR); const char* arg; } cases[] = {
        {"empty database", InitialDb(), LaunchApplication, "Scan Desk"},
        {"unknown name", records, LaunchApplication, "Scan Desk"},
        {"over-long name", records, LaunchApplication, huge.c_str()},
        {"over-long command line", records, LaunchExe, huge.c_str()},
        {"null name", records, LaunchApplication, nullptr},
        {"null command line", records, LaunchExe, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteDb(c.db);
        // TRUE is expected for null and unmatched arguments too, so the return value does not tell
        // a caller whether anything was found.
        EXPECT_EQ(c.call(c.arg), TRUE);
        EXPECT_TRUE(SameDb(ReadDb(), c.db));
        EXPECT_FALSE(LaunchEventSignalled());
    }
}

} // namespace
