// SPDX-License-Identifier: MIT
// Broken entries found without pressing: check reports each record a press would
// unregister, an empty name and names that differ only in letter case; launch --dry-run
// says what a press would do and changes nothing at all.
#include "kvbreg32.h"
#include "support/files.h"
#include "support/logimage.h"
#include "support/processes.h"
#include "support/same_db.h"
#include "support/still_image_list.h"
#include "support/tool_run.h"
#include "support/windows.h"
#include <gtest/gtest.h>

using namespace kt;

namespace {

// Writes databases whose records are broken in known ways, runs the command-line tool on them as a
// separate process, and compares its exit code and text with what those records call for. A
// listener's live window stands behind one record in each test, so a message sent to it would be
// counted. The database is read back and compared byte for byte to show that looking changed
// nothing. The second test ends with real presses, which must unregister the records that the dry
// runs named.
std::string FirstLine(const std::string& text)
{
    // Without a newline, find gives npos and the whole text is returned.
    return text.substr(0, text.find('\n'));
}

// Each test starts without a database or press log, and the launch list is cleared afterwards
// because the first test fills it by hand.
class BrokenEntries : public testing::Test {
protected:
    void SetUp() override
    {
        RemoveDb();
        RemoveLog();
        // The file exists and is named .exe, but 64 letters x are no executable image, so the tool
        // must tell "not a program" apart from "not found".
        WriteFileBytes(notAProgram_, Bytes(64, 'x'));
    }
    void TearDown() override
    {
        RemoveDb();
        RemoveLog();
        DeleteIfPresent(notAProgram_);
        ClearLaunchList();
    }
    const std::string program_ = HelperPath("listener");
    const std::string missing_ = WindowsDir() + "\\nowhere\\missing.exe";
    const std::string notAProgram_ = TempPath("not_a_program") + ".exe";
};

TEST_F(BrokenEntries, CheckReportsWhatAPressWouldUnregister)
{
    Listener running({"ScannerButton"});
    ASSERT_TRUE(running.ready());
    // Eight lower-case hex digits, padded with zeros, as the tool prints a window: 0x1a2b becomes
    // 0x00001a2b.
    const std::string window = "0x" + [&] {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%08lx", static_cast<unsigned long>(WindowValue(running.window())));
        return std::string(hex);
    }();
    // The order matters: the messages below number the records from 0, so "Scan Desk" is record 0
    // and "Empty Line" record 7. Records 4 and 5 differ only in letter case, and registry value
    // names ignore case, so one launch list entry serves both.
    const Bytes db = MakeDb(PrefsImage{}, {{"Scan Desk", "\"" + program_ + "\" /button"},
                                           {"Gone App", missing_},
                                           {"Text", notAProgram_},
                                           {"", program_},
                                           {"PHOTO Tool", program_},
                                           {"Photo Tool", program_},
                                           {"Running Gone", missing_, WindowValue(running.window())},
                                           {"Empty Line", ""}});
    WriteDb(db);
    // In the still-image launch list as their registrations put them there.
    for (const char* name : {"Scan Desk", "Gone App", "Text", "Photo Tool", "Running Gone", "Empty Line"})
        PutLaunchEntry(name, "registered");
    ToolResult check = RunKvbreg("check");
    EXPECT_EQ(check.code, 1u) << check.out;
    const std::string problems[] = {
        "record 1 \"Gone App\": the program file \"" + missing_ + "\" was not found: a press would unregister it",
        "record 2 \"Text\": " + notAProgram_ + " is not a program: a press would unregister it",
        "record 3 has an empty name",
        "records 4 and 5 share the name \"PHOTO Tool\" (letter case aside: also spelled \"Photo Tool\")",
        "record 6 \"Running Gone\": the program file \"" + missing_ + "\" was not found: a press tells its running "
        "window " + window + " now, but once that is gone a press would unregister it",
        "record 7 \"Empty Line\": the command line is empty: a press would unregister it",
    };
    // problems[4], the running window's record, is expected at the start of a line, and the others
    // are indented by two spaces; that sets the note apart from the problems.
    for (const auto& p : problems)
        EXPECT_TRUE(Has(check.out, (p == problems[4] ? "\n" : "\n  ") + p)) << p << "\n" << check.out;
    // Records 1, 2, 3 and 7 make four problems and the pair 4 and 5 a fifth; record 6 is not
    // counted.
    EXPECT_TRUE(Has(check.out, "\n5 problems:\n")) << "a running window's record is a note\n" << check.out;
    EXPECT_FALSE(Has(check.out, "record 0 ")) << "its program is there" << check.out;
    // The shared-name message ends its second spelling with a bracket, not a colon, so this
    // matches only a separate complaint about record 5, whose program exists.
    EXPECT_FALSE(Has(check.out, "\"Photo Tool\": ")) << check.out;
    EXPECT_EQ(ReadDb(), db);
    EXPECT_FALSE(FileExists(PressLogPath())) << "nothing was pressed";

    // A copy's programs are another machine's: its names are checked, its programs not.
    const std::string copy = TempPath("sent_in") + ".reg";
    WriteFileBytes(copy, db);
    ToolResult copied = RunKvbreg("check --file \"" + copy + "\"");
    // Still 1, because the empty name and the shared name are problems in a copy too.
    EXPECT_EQ(copied.code, 1u) << copied.out;
    EXPECT_TRUE(Has(copied.out, problems[2])) << copied.out;
    EXPECT_TRUE(Has(copied.out, problems[3])) << copied.out;
    EXPECT_FALSE(Has(copied.out, "would unregister")) << copied.out;
    DeleteIfPresent(copy);
    running.Stop();
    // Record 6 holds this window, so a check that really pressed it would show here.
    EXPECT_EQ(running.Count("ScannerButton"), 0);
}

// Each dry run says what a press would do; the database and the press log stay byte
// for byte, and the running window is sent nothing.
TEST_F(BrokenEntries, DryRunSaysWhatAPressWouldDoAndChangesNothing)
{
    Listener running({"ScannerButton"});
    ASSERT_TRUE(running.ready());
    const std::string told = "\"" + program_ + "\" /told";
    // "Told" has a live window and "Window Gone" a destroyed one, so the same existing program
    // leads to two different answers: tell the window, or start the program.
    const Bytes db = MakeDb(PrefsImage{}, {{"Told", told, WindowValue(running.window())},
                                           {"Started", program_},
                                           {"Window Gone", program_, WindowValue(DestroyedWindow())},
                                           {"Gone App", missing_},
                                           {"Text", notAProgram_}});
    WriteDb(db);
    LaunchApplication("Nobody");   // a press log with one entry, which no dry run may add to
    const Bytes log = ReadLog();
    // An empty log would make the comparisons in the loop prove little.
    ASSERT_FALSE(log.empty());
    // Written again after the real press, so that the loop starts from exactly these bytes
    // whatever that press stored.
    WriteDb(db);
    // The code is 0 where a press would tell or start an application, and 1 where it would
    // unregister one or finds no such name. Only the start of the answer is given, since window
    // handles differ from run to run. The launch-exe case passes a whole quoted command line as
    // one argument, and /TOLD must still find the record with /told.
    struct Case { std::string args; DWORD code; std::string first; } cases[] = {
        {"launch --dry-run Told", 0, "a press for \"Told\" would tell its running window 0x"},
        {"launch-exe --dry-run \"" + std::string("\\\"") + program_ + "\\\" /TOLD\"", 0,
         "a press for \"Told\" would tell its running window 0x"},
        {"launch --dry-run started", 0, "a press for \"Started\" would start " + program_},
        {"LAUNCH --DRY-RUN \"Window Gone\"", 0, "a press for \"Window Gone\" would start " + program_ + " (its window 0x"},
        {"launch --dry-run \"Gone App\"", 1,
         "a press for \"Gone App\" would try to start " + missing_ + " and unregister \"Gone App\": the program file \"" +
             missing_ + "\" was not found"},
        {"launch --dry-run Text", 1,
         "a press for \"Text\" would try to start " + notAProgram_ + " and unregister \"Text\": " + notAProgram_ +
             " is not a program"},
        {"launch --dry-run Nobody", 1, "kvbreg: no application named \"Nobody\" is registered"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        ToolResult r = RunKvbreg(c.args);
        EXPECT_EQ(r.code, c.code) << r.out << r.err;
        // The unknown name is answered on the error output with nothing on the standard one, so
        // the text is taken from whichever was used; the closing dry-run line is then not
        // expected.
        const std::string said = r.out.empty() ? r.err : r.out;
        EXPECT_EQ(FirstLine(said).substr(0, c.first.size()), c.first) << said;
        if (!r.out.empty()) {
            EXPECT_TRUE(Has(r.out, "\ndry run: nothing was pressed, sent, stored or logged\n")) << r.out;
        }
        EXPECT_EQ(ReadDb(), db) << "the database byte for byte";
        EXPECT_EQ(ReadLog(), log) << "no press log entry";
    }
    running.Stop();
    EXPECT_EQ(running.Count("ScannerButton"), 0) << "no message was sent";

    // The presses themselves then do what the dry runs said: each is unregistered.
    for (const char* name : {"Gone App", "Text"}) {
        SCOPED_TRACE(name);
        ToolResult pressed = RunKvbreg(std::string("launch \"") + name + "\"");
        // A real press that fails gives the same code 1 as its dry run.
        EXPECT_EQ(pressed.code, 1u) << pressed.out << pressed.err;
        EXPECT_TRUE(Has(pressed.err, "and was unregistered")) << pressed.err;
    }
    DbView after = Parse(ReadDb());
    // Five records less the two unregistered leave "Told", "Started" and "Window Gone" in their
    // old order, so the last has moved from index 2 of five to index 2 of three: both removed
    // records stood behind it.
    ASSERT_EQ(after.records.size(), 3u);
    EXPECT_EQ(after.records[2].name, "Window Gone");
}

} // namespace
