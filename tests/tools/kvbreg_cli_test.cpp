// SPDX-License-Identifier: MIT
// kvbreg as its users type it: the version, commands and options in any letter case,
// help after any command, a near miss told what was meant; and install of a program by
// its path alone, quoted by the tool, with a warning for one a press could not start.
#include "kvbreg32.h"
#include "support/files.h"
#include "support/logimage.h"
#include "support/same_db.h"
#include "support/shared_objects.h"
#include "support/tool_run.h"
#include <gtest/gtest.h>

using namespace kt;

namespace {

std::string FirstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

// A copy of a real program in a folder whose path holds blanks, as under Program Files.
class ProgramInAFolderWithBlanks {
public:
    ProgramInAFolderWithBlanks()
    {
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        folder_ = std::string(temp) + "kvbt cli " + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(folder_.c_str(), nullptr);
        CreateDirectoryA((folder_ + "\\Scan Desk").c_str(), nullptr);
        path_ = folder_ + "\\Scan Desk\\scan.exe";
        CopyFileA(HelperPath("listener").c_str(), path_.c_str(), FALSE);
    }
    ~ProgramInAFolderWithBlanks()
    {
        DeleteFileA(path_.c_str());
        RemoveDirectoryA((folder_ + "\\Scan Desk").c_str());
        RemoveDirectoryA(folder_.c_str());
    }
    const std::string& path() const { return path_; }
private:
    std::string folder_, path_;
};

class KvbregCli : public testing::Test {
protected:
    void SetUp() override
    {
        RemoveDb();
        RemoveLog();
    }
    void TearDown() override
    {
        for (const char* name : {"Scan Desk", "Scan", "A"})
            UnregisterLaunchApp(name);
        RemoveDb();
        RemoveLog();
    }
};

TEST_F(KvbregCli, ConventionsAsATableOfCommandLines)
{
    const std::string version = "kvbreg " + std::to_string(KVBREG32_VERSION_MAJOR) + "." +
                                std::to_string(KVBREG32_VERSION_MINOR) + "." + std::to_string(KVBREG32_VERSION_PATCH);
    struct Case { std::string args; DWORD code; std::string first; } cases[] = {
        // The version, from the version resource, by option or command.
        {"--version", 0, version},
        {"-V", 0, version},
        {"--VERSION", 0, version},
        {"version", 0, version},
        {"Version", 0, version},
        // Commands and options without regard to letter case.
        {"List", 0, RegDbPath() + ": 1 application"},
        {"LIST --JSON", 0, "{"},
        {"show --json \"Scan Desk\"", 0, "{"},
        {"show \"scan desk\" --Json", 0, "{"},
        {"Show \"SCAN DESK\"", 0, "Scan Desk"},
        {"log --JSON -N 1", 0, "{"},
        {"CHECK --FILE \"" + RegDbPath() + "\"", 0, RegDbPath() + ": 680 bytes, 1 record counted"},
        // Help after any command, in each of its spellings.
        {"/?", 0, "usage: kvbreg COMMAND [ARGUMENTS]"},
        {"-H", 0, "usage: kvbreg COMMAND [ARGUMENTS]"},
        {"install /?", 0, "usage: kvbreg install NAME COMMAND"},
        {"install -h", 0, "usage: kvbreg install NAME COMMAND"},
        {"INSTALL --HELP", 0, "usage: kvbreg install NAME COMMAND"},
        {"install \"Scan Desk\" /?", 0, "usage: kvbreg install NAME COMMAND"},
        {"launch /?", 0, "usage: kvbreg launch [--dry-run] NAME"},
        {"log /?", 0, "usage: kvbreg log [--json] [--file PATH] [-n N]"},
        {"version --help", 0, "usage: kvbreg version"},
        {"help INSTALL", 0, "usage: kvbreg install NAME COMMAND"},
        // A near miss is told what it likely meant; a far one is not.
        {"lsit", 2, "kvbreg: there is no command \"lsit\"; did you mean \"list\"? (\"kvbreg --help\" lists the commands)"},
        {"instal", 2, "kvbreg: there is no command \"instal\"; did you mean \"install\"?"},
        {"Unregistr", 2, "kvbreg: there is no command \"Unregistr\"; did you mean \"unregister\"?"},
        {"chekc", 2, "kvbreg: there is no command \"chekc\"; did you mean \"check\"?"},
        {"frobnicate", 2, "kvbreg: there is no command \"frobnicate\" (\"kvbreg --help\" lists the commands)"},
        {"help lsit", 2, "kvbreg help: there is no command \"lsit\"; did you mean \"list\"?"},
        {"list --jsno", 2, "kvbreg list: unknown option --jsno; did you mean --json?"},
        {"launch --dryrun \"Scan Desk\"", 2, "kvbreg launch: unknown option --dryrun; did you mean --dry-run?"},
        // Words too many for install: the name or command line was not quoted.
        {"install Scan Desk C:\\scan.exe", 2,
         "kvbreg install: unexpected \"C:\\scan.exe\": quote a name or command line that holds spaces (kvbreg install "
         "\"Scan Desk\" \"C:\\Apps\\scan.exe\"), or give the program and its arguments after --exe: kvbreg install "
         "NAME --exe PROGRAM [ARGUMENTS...]"},
        {"install A B --exe C:\\scan.exe", 2, "kvbreg install: unexpected \"B\": quote a name"},
        {"install \"Scan Desk\" --exe", 2, "kvbreg install: --exe needs the path of a program"},
        {"install --exe C:\\scan.exe", 2, "kvbreg install: NAME is missing"},
        {"install \"Scan Desk\" --exe \"C:\\a\\\"b.exe\"", 2, "kvbreg install: PROGRAM holds a double quote"},
        {"install \"Scan Desk\" --exe C:\\scan.exe " + std::string(250, 'a'), 2,
         "kvbreg install: the command line \"PROGRAM\" ARGUMENTS... is 264 characters long; at most 255"},
        {"launch --dry-run", 2, "kvbreg launch: NAME is missing"},
        {"-?", 0, "usage: kvbreg COMMAND [ARGUMENTS]"},
        {"install -?", 0, "usage: kvbreg install NAME COMMAND"},
        {"polling MAYBE", 2, "kvbreg polling: the state is on or off, not \"MAYBE\""},
        {"log --file", 2, "kvbreg log: --file needs the path of the file to read"},
        // A copy that is not there is a "no" alike for both readers of a copy.
        {"check --file \"" + WindowsDir() + "\\no such folder\\AUTOLNCH.REG\"", 1,
         "kvbreg: there is no database at " + WindowsDir() + "\\no such folder\\AUTOLNCH.REG"},
        {"log --file \"" + WindowsDir() + "\\no such folder\\AUTOLNCH.LOG\"", 1,
         "kvbreg: there is no press log at " + WindowsDir() + "\\no such folder\\AUTOLNCH.LOG"},
    };
    const Bytes db = MakeDb(PrefsImage{}, {{"Scan Desk", HelperPath("listener")}});
    WriteDb(db);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        ToolResult r = RunKvbreg(c.args);
        EXPECT_EQ(r.code, c.code) << r.out << r.err;
        const std::string& said = c.code == 0 ? r.out : r.err;
        EXPECT_EQ(FirstLine(said).substr(0, c.first.size()), c.first) << r.out << r.err;
        if (c.code == 2) {
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.errLines().size(), 1u) << r.err;
        }
        EXPECT_EQ(ReadDb(), db) << "nothing of these changes the database";
    }
    // The version says which DLL the tool's calls reach.
    ToolResult v = RunKvbreg("version");
    EXPECT_TRUE(Has(v.out, "\nkvbreg32.dll " + version.substr(7) + " (")) << v.out;
}

// The states of polling in any letter case; a press of a record whose command line is
// quoted is told with the command line as it stands, its quotes not doubled.
TEST_F(KvbregCli, PollingInAnyCaseAndAQuotedCommandLineToldOnce)
{
    WriteDb(InitialDb());
    for (const char* state : {"OFF", "On", "off", "ON"}) {
        SCOPED_TRACE(state);
        ToolResult r = RunKvbreg(std::string("polling ") + state);
        EXPECT_EQ(r.code, 0u) << r.err;
        EXPECT_EQ(CheckPollingState(), (state[1] == 'n' || state[1] == 'N') ? 1u : 0u);
    }
    const std::string command = "\"" + WindowsDir() + "\\nowhere\\missing.exe\" /button";
    WriteDb(MakeDb(PrefsImage{}, {{"Scan", command}}));
    ToolResult r = RunKvbreg("launch Scan");
    EXPECT_EQ(r.code, 1u) << r.out;
    EXPECT_TRUE(Has(r.err, "could not be started from " + command + " (WinExec")) << r.err;
}

// An unquoted path whose folder holds a blank, with a program named like its first part:
// the system starts that program. Every command that speaks of the press names it.
TEST_F(KvbregCli, AProgramTheUnquotedPathStartsInsteadIsNamed)
{
    const std::string root = "C:\\kvbt_apps", folder = root + "\\Scan Tool";
    CreateDirectoryA(root.c_str(), nullptr);
    CreateDirectoryA(folder.c_str(), nullptr);
    ASSERT_TRUE(CopyFileA(HelperPath("listener").c_str(), (folder + "\\app.exe").c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(HelperPath("listener").c_str(), (root + "\\Scan.exe").c_str(), FALSE));
    const std::string command = folder + "\\app.exe /x";
    const std::string starts = "a press starts " + root + "\\Scan.exe, not \"" + folder + "\\app.exe\"";
    ToolResult install = RunKvbreg("install Scan \"" + command + "\"");
    EXPECT_EQ(install.code, 0u) << install.err;
    EXPECT_TRUE(Has(install.err, "kvbreg install: warning: " + starts)) << install.err;
    ToolResult check = RunKvbreg("check");
    EXPECT_EQ(check.code, 1u) << check.out;
    EXPECT_TRUE(Has(check.out, "  record 0 \"Scan\": " + starts)) << check.out;
    ToolResult dry = RunKvbreg("launch --dry-run Scan");
    EXPECT_TRUE(Has(dry.out, "would start " + command + ", which runs " + root + "\\Scan.exe")) << dry.out;
    ToolResult pressed = RunKvbreg("launch Scan");
    EXPECT_EQ(pressed.code, 0u) << pressed.err;
    EXPECT_TRUE(Has(pressed.out, "which ran " + root + "\\Scan.exe, not \"" + folder + "\\app.exe\"")) << pressed.out;
    UnregisterLaunchApp("Scan");
    for (int i = 0; i < 50 && !(DeleteFileA((root + "\\Scan.exe").c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND); ++i)
        Sleep(100);   // the started copy may still run a moment
    DeleteFileA((folder + "\\app.exe").c_str());
    RemoveDirectoryA(folder.c_str());
    RemoveDirectoryA(root.c_str());
}

// The dry run of a press whose program is gone looks at the lock as the press does: with
// the database busy past the press's bound, the press would not unregister.
TEST_F(KvbregCli, ADryRunWithTheDatabaseBusySaysThePressWouldNotUnregister)
{
    WriteDb(MakeDb(PrefsImage{}, {{"Gone App", WindowsDir() + "\\nowhere\\missing.exe"}}));
    HANDLE lock = CreateMutexA(nullptr, FALSE, kDbLockName);
    ASSERT_NE(lock, nullptr);
    ASSERT_EQ(WaitForSingleObject(lock, 10000), WAIT_OBJECT_0);
    ToolResult busy = RunKvbreg("launch --dry-run \"Gone App\"");
    ReleaseMutex(lock);
    CloseHandle(lock);
    EXPECT_EQ(busy.code, 1u);
    EXPECT_TRUE(Has(busy.out, "and, the database being busy, not unregister \"Gone App\"")) << busy.out;
    ToolResult free = RunKvbreg("launch --dry-run \"Gone App\"");
    EXPECT_TRUE(Has(free.out, " and unregister \"Gone App\"")) << free.out;
}

// --exe: the program's path quoted by the tool, the arguments after it as the system
// splits them back; stored as given, with no warning for a program that is there.
TEST_F(KvbregCli, InstallExeStoresTheProgramQuoted)
{
    ProgramInAFolderWithBlanks program;
    ASSERT_TRUE(FileExists(program.path()));
    ToolResult r = RunKvbreg("install \"Scan Desk\" --exe \"" + program.path() + "\" /button \"\" \"C:\\My Scans\" -n");
    EXPECT_EQ(r.code, 0u) << r.err;
    EXPECT_EQ(r.err, "") << "a program that is there, quoted, warns of nothing";
    const std::string stored = "\"" + program.path() + "\" /button \"\" \"C:\\My Scans\" -n";
    EXPECT_EQ(FirstLine(r.out), "installed \"Scan Desk\" as record 0: a press starts " + stored);
    EXPECT_FALSE(Has(FirstLine(r.out), "0x")) << "the message number is a detail, not the headline";
    EXPECT_TRUE(Has(r.out, "\"ScannerButton\" message (0x")) << r.out;
    DbView db = Parse(ReadDb());
    ASSERT_EQ(db.records.size(), 1u);
    EXPECT_EQ(db.records[0].name, "Scan Desk");
    EXPECT_EQ(db.records[0].path, stored);

    // The two-word form stays, and takes the same command line whole.
    ToolResult whole = RunKvbreg("install \"SCAN DESK\" \"\\\"" + program.path() + "\\\" /button\"");
    EXPECT_EQ(whole.code, 0u) << whole.err;
    EXPECT_EQ(whole.err, "");
    db = Parse(ReadDb());
    ASSERT_EQ(db.records.size(), 1u);
    EXPECT_EQ(db.records[0].path, "\"" + program.path() + "\" /button");
}

// A command line whose program a press could not start is still installed (the program
// may come later in the same setup), with a warning that says why and where quotes go.
TEST_F(KvbregCli, InstallWarnsOfAProgramAPressCouldNotStart)
{
    ProgramInAFolderWithBlanks program;
    const std::string text = TempPath("not_a_program") + ".exe";
    WriteFileBytes(text, Bytes(64, 'x'));
    const std::string missing = WindowsDir() + "\\nowhere\\missing.exe";
    struct Case { std::string args; std::string name, stored; std::vector<std::string> warnings; } cases[] = {
        {"install Scan Desk", "Scan", "Desk",
         {"kvbreg install: warning: the program file \"Desk\" was not found: a press would unregister \"Scan\"",
          "kvbreg install: warning: \"Desk\" names no folder: it is looked for along the search path; give the "
          "program's full path",
          "kvbreg install: warning: if \"Scan Desk\" is the application's name, quote it: kvbreg install \"Scan Desk\" "
          "--exe PROGRAM [ARGUMENTS...]"}},
        {"install A --exe \"" + missing + "\" /x", "A", "\"" + missing + "\" /x",
         {"kvbreg install: warning: the program file \"" + missing + "\" was not found: a press would unregister \"A\""}},
        {"install A \"" + text + "\"", "A", text,
         {"kvbreg install: warning: " + text + " is not a program: a press would unregister \"A\""}},
        {"install A \"" + program.path() + " /b\"", "A", program.path() + " /b",
         {"kvbreg install: warning: the program's path \"" + program.path() + "\" holds a blank and is not in "
          "quotes"}},
        {"install A \"C:\\no where\\scan.exe /b\"", "A", "C:\\no where\\scan.exe /b",
         {"kvbreg install: warning: no program file was found, whichever blank ends the program's path "
          "(\"C:\\no\" to \"C:\\no where\\scan.exe /b\"): a press would unregister \"A\"; a path that holds blanks "
          "goes in quotes (--exe quotes it)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        RemoveDb();
        ToolResult r = RunKvbreg(c.args);
        EXPECT_EQ(r.code, 0u) << r.err;
        EXPECT_EQ(FirstLine(r.out), "installed \"" + c.name + "\" as record 0: a press starts " + c.stored);
        std::vector<std::string> lines = r.errLines();
        ASSERT_EQ(lines.size(), c.warnings.size()) << r.err;
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(lines[i].substr(0, c.warnings[i].size()), c.warnings[i]);
        DbView db = Parse(ReadDb());
        ASSERT_EQ(db.records.size(), 1u);
        EXPECT_EQ(db.records[0].path, c.stored);
    }
    DeleteIfPresent(text);
}

} // namespace
