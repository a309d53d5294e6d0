// SPDX-License-Identifier: MIT
// kvbreg as setup scripts and support staff use it: every command against the live
// database, and the checker against damaged copies.
#include "kvbreg32.h"
#include "support/files.h"
#include "support/links.h"
#include "support/logimage.h"
#include "support/processes.h"
#include "support/same_db.h"
#include "support/shared_objects.h"
#include "support/still_image_list.h"
#include "support/test_main.h"
#include "support/tool_run.h"
#include "support/windows.h"
#include <gtest/gtest.h>
#include <shlobj.h>
#include <cstdio>

using namespace kt;

namespace {

// Where Windows' file virtualization keeps this user's copy of the database.
std::string VirtualStoreCopyPath()
{
    char local[MAX_PATH];
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, local)))
        return "";
    return std::string(local) + "\\VirtualStore" + RegDbPath().substr(2);
}

// Wine keeps a file's DACL only as its Unix mode bits: an entry for Users is not kept.
bool UnderWine()
{
    return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
}

std::string FirstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

// The database held open by this process as another program (a backup, an indexer) may
// hold it, sharing only what `share` lets others do; let go when it goes out of scope.
class HeldDb {
public:
    explicit HeldDb(DWORD share)
        : h_(CreateFileA(RegDbPath().c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr)) {}
    ~HeldDb() { Release(); }
    HeldDb(const HeldDb&) = delete;
    HeldDb& operator=(const HeldDb&) = delete;
    bool held() const { return h_ != INVALID_HANDLE_VALUE; }
    void Release()
    {
        if (held())
            CloseHandle(h_);
        h_ = INVALID_HANDLE_VALUE;
    }
private:
    HANDLE h_;
};

// No hold at all, for a case of a table that others run with one.
constexpr DWORD kNotHeld = 0xFFFFFFFF;

// Two applications, the second of them a program that is gone.
Bytes ScanAndGoneDb()
{
    return MakeDb(PrefsImage{}, {{"Scan Desk", "C:\\scan.exe"}, {"Gone App", WindowsDir() + "\\nowhere\\missing.exe"}});
}

class Kvbreg : public testing::Test {
protected:
    // The presses of one test must not show up in another's check.
    void SetUp() override
    {
        RemoveDb();
        RemoveLog();
    }
    void TearDown() override
    {
        for (const char* name : {"Scan Desk", "Photo \"Q\" \\Tool\xE9", "Gone App"})
            UnregisterLaunchApp(name);
        RemoveDb();
        RemoveLog();
        DeleteIfPresent(VirtualStoreCopyPath());
    }
};

TEST_F(Kvbreg, BadArgumentsGetOneLineAndChangeNothing)
{
    const std::string longName(80, 'n'), longCommand(256, 'c'), tooLong(260, 'x');
    struct Case { std::string args; std::string says; } cases[] = {
        {"", "no command given"},
        {"frob", "there is no command \"frob\""},
        {"install", "NAME is missing"},
        {"install \"Scan Desk\"", "COMMAND is missing"},
        {"install Scan Desk C:\\scan.exe", "unexpected \"C:\\scan.exe\""},
        {"install \"\" C:\\scan.exe", "NAME is empty"},
        {"install " + longName + " C:\\scan.exe", "NAME is 80 characters long; at most 79"},
        {"install \"Scan Desk\" " + longCommand, "COMMAND is 256 characters long; at most 255"},
        {"install \"Scan\tDesk\" C:\\scan.exe", "NAME holds a control character"},
        {"install --force \"Scan Desk\" C:\\scan.exe", "unknown option --force"},
        {"unregister", "NAME is missing"},
        {"unregister " + tooLong, "NAME is 260 characters long"},
        {"show", "NAME is missing"},
        {"list extra", "unexpected \"extra\""},
        {"list --xml", "unknown option --xml"},
        {"launch", "NAME is missing"},
        {"launch-exe \"\"", "COMMAND is empty"},
        {"polling maybe", "the state is on or off"},
        {"polling on off", "unexpected \"off\""},
        {"pending", "COMMAND is missing"},
        {"alone a b", "unexpected \"b\""},
        {"update now", "unexpected \"now\""},
        {"share now", "unexpected \"now\""},
        {"check --file", "--file needs the path"},
        {"check --json", "unknown option --json"},
        {"help frob", "there is no command \"frob\""},
    };
    // Without a database none may come into being; with one, it stays byte for byte.
    Bytes db = MakeDb(PrefsImage{}, {{"Scan Desk", "C:\\scan.exe", 0, 0, 1}});
    for (bool withDb : {false, true}) {
        if (withDb)
            WriteDb(db);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.args);
            ToolResult r = RunKvbreg(c.args);
            EXPECT_EQ(r.code, 2u);
            EXPECT_EQ(r.out, "");
            ASSERT_EQ(r.errLines().size(), 1u) << r.err;
            EXPECT_TRUE(Has(r.err, c.says)) << r.err;
            EXPECT_EQ(r.err.rfind("kvbreg", 0), 0u);
            if (withDb)
                EXPECT_TRUE(SameDb(ReadDb(), db));
            else
                EXPECT_FALSE(FileExists(RegDbPath()));
        }
    }
}

TEST_F(Kvbreg, EveryCommandHasItsHelp)
{
    ToolResult overview = RunKvbreg("--help");
    EXPECT_EQ(overview.code, 0u);
    const char* commands[] = {"list", "show", "install", "unregister", "launch", "launch-exe", "polling",
                              "pending", "alone", "update", "check", "help"};
    for (const char* command : commands) {
        SCOPED_TRACE(command);
        EXPECT_TRUE(Has(overview.out, std::string("\n  ") + command + " ")) << overview.out;
        ToolResult help = RunKvbreg(std::string(command) + " --help");
        EXPECT_EQ(help.code, 0u);
        EXPECT_EQ(help.out.rfind(std::string("usage: kvbreg ") + command, 0), 0u) << help.out;
        EXPECT_EQ(RunKvbreg(std::string("help ") + command).out, help.out);
    }
    // Help never acts: "update --help" leaves the machine and the database alone.
    EXPECT_FALSE(FileExists(RegDbPath()));
}

TEST_F(Kvbreg, InstallListShowAndUnregister)
{
    const std::string odd = "Photo \"Q\" \\Tool\xE9";   // a quote, a backslash, e acute in code page 1252
    ToolResult installed = RunKvbreg("install \"Scan Desk\" \"C:\\Apps\\Scan\\scan.exe /button\"");
    EXPECT_EQ(installed.code, 0u) << installed.err;
    EXPECT_TRUE(Has(installed.out, "installed \"Scan Desk\" as record 0")) << installed.out;
    ASSERT_NE(InstallLaunchApp(odd.c_str(), "D:\\photo.exe"), 0u);

    ToolResult table = RunKvbreg("list");
    EXPECT_EQ(table.code, 0u);
    EXPECT_TRUE(Has(table.out, RegDbPath() + ": 2 applications")) << table.out;
    EXPECT_TRUE(Has(table.out, "default application 0 (Scan Desk)")) << table.out;
    EXPECT_TRUE(Has(table.out, "Scan Desk")) << table.out;
    EXPECT_TRUE(Has(table.out, "C:\\Apps\\Scan\\scan.exe /button")) << table.out;

    ToolResult json = RunKvbreg("list --json");
    EXPECT_EQ(json.code, 0u);
    EXPECT_TRUE(Has(json.out, "\"exists\": true")) << json.out;
    EXPECT_TRUE(Has(json.out, "\"recordCount\": 2")) << json.out;
    EXPECT_TRUE(Has(json.out, "\"commandLine\": \"C:\\\\Apps\\\\Scan\\\\scan.exe /button\"")) << json.out;
    EXPECT_TRUE(Has(json.out, "\"name\": \"Photo \\\"Q\\\" \\\\Tool\xC3\xA9\"")) << json.out;   // UTF-8 e acute

    ToolResult shown = RunKvbreg("show \"SCAN desk\"");
    EXPECT_EQ(shown.code, 0u);
    EXPECT_TRUE(Has(shown.out, "record        0 (the default application)")) << shown.out;
    EXPECT_TRUE(Has(shown.out, "window        none")) << shown.out;
    EXPECT_EQ(RunKvbreg("show \"Nobody\"").code, 1u);

    ToolResult removed = RunKvbreg("unregister \"scan DESK\"");
    EXPECT_EQ(removed.code, 0u);
    EXPECT_TRUE(Has(removed.out, "removed \"scan DESK\"")) << removed.out;
    DbView db = Parse(ReadDb());
    ASSERT_EQ(db.records.size(), 1u);
    EXPECT_EQ(db.records[0].name, odd);
    ToolResult again = RunKvbreg("unregister \"Scan Desk\"");
    EXPECT_EQ(again.code, 0u) << "removing what is not there is no error";
    EXPECT_TRUE(Has(again.out, "nothing to remove")) << again.out;
}

TEST_F(Kvbreg, WhatIsNotStoredIsReported)
{
    // A database that already counts 65535 records takes no more.
    Bytes full = MakeDb(PrefsImage{}, {}, 65535);
    full.resize(kHeader + kRecord * 65535, 0);
    WriteDb(full);
    ToolResult r = RunKvbreg("install \"Scan Desk\" C:\\scan.exe");
    EXPECT_EQ(r.code, 1u);
    EXPECT_TRUE(Has(r.err, "was not stored")) << r.err;

    // A file that another program holds open without sharing writes takes nothing, and
    // the library says so once it has waited for it.
    WriteDb(InitialDb());
    HANDLE holder = CreateFileA(RegDbPath().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    r = RunKvbreg("install \"Scan Desk\" C:\\scan.exe");
    CloseHandle(holder);
    EXPECT_EQ(r.code, 1u);
    EXPECT_TRUE(Has(r.err, "cannot be written")) << r.err;
    EXPECT_TRUE(SameDb(ReadDb(), InitialDb()));
}

// A refused change names its cause as the library's own write open meets it.
TEST_F(Kvbreg, WhatIsNotStoredNamesItsCause)
{
    const std::string elsewhere = WindowsDir() + "\\kvbt_elsewhere.dat";
    struct Case {
        const char* name;
        void (*prepare)(const std::string& elsewhere);
        std::vector<std::string> says;   // parts of the first line on stderr
    } cases[] = {
        {"a count at its most over one record",
         [](const std::string&) { WriteDb(MakeDb(PrefsImage{}, {{"Photo Tool", "C:\\photo.exe"}}, 65535)); },
         {"kvbreg: the database's count says 65535 records, the most it can say, but the file holds 1 whole record: "
          "it is damaged"}},
        {"a directory", [](const std::string&) { CreateDirectoryA(RegDbPath().c_str(), nullptr); },
         {"kvbreg: the database cannot be written (" + RegDbPath() + " is a directory)"}},
        {"a symbolic link",
         [](const std::string& to) {
             WriteFileBytes(to, InitialDb());
             MakeSymbolicLink(RegDbPath(), to);
         },
         {"kvbreg: the database cannot be written (", "the name is a link"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare(elsewhere);
        ToolResult r = RunKvbreg("install \"Scan Desk\" C:\\scan.exe");
        EXPECT_EQ(r.code, 1u);
        for (const auto& part : c.says)
            EXPECT_TRUE(Has(FirstLine(r.err), part)) << part << "\n" << r.err;
        EXPECT_TRUE(Has(FirstLine(r.err), "; \"Scan Desk\" was not stored")) << r.err;
        RemoveDirectoryA(RegDbPath().c_str());
        RemoveLink(RegDbPath());
        RemoveDb();
        DeleteIfPresent(elsewhere);
    }
}

// Another program's event holds the database lock's name: there is no lock. Run in a
// process of its own (kvbreg_lock_name_taken), which has never opened the lock itself.
TEST(KvbregAlone, DISABLED_AnEventInPlaceOfTheLockIsNamed)
{
    WriteDb(InitialDb());
    HANDLE squatter = CreateEventA(nullptr, TRUE, FALSE, kDbLockName);
    ASSERT_NE(squatter, nullptr) << GetLastError();
    ToolResult r = RunKvbreg("install \"Scan Desk\" C:\\scan.exe");
    CloseHandle(squatter);
    EXPECT_EQ(r.code, 1u);
    EXPECT_TRUE(Has(FirstLine(r.err), "kvbreg: the database lock cannot be had")) << r.err;
    EXPECT_TRUE(SameDb(ReadDb(), InitialDb()));
    RemoveDb();
}

// In the still-image era a press reaches an application through the service's launch
// list: check reports a record the list does not hold, and one whose unquoted command
// line holds a backslash in its arguments, which does not come back to kvbenrol whole.
TEST_F(Kvbreg, CheckReportsWhatTheLaunchListDoesNotHold)
{
    const std::string program = HelperPath("listener");
    WriteDb(MakeDb(PrefsImage{}, {{"Scan Desk", "\"" + program + "\" /button"}, {"Not Listed", program},
                                  {"Data Path", program + " C:\\scans\\out"}}));
    PutLaunchEntry("Scan Desk", "registered");
    PutLaunchEntry("Data Path", "registered");
    ToolResult check = RunKvbreg("check");
    ClearLaunchList();
    EXPECT_EQ(check.code, 1u) << check.out;
    EXPECT_FALSE(Has(check.out, "record 0 ")) << check.out;
    EXPECT_TRUE(Has(check.out, "  record 1 \"Not Listed\": not in the still-image launch list")) << check.out;
    EXPECT_TRUE(Has(check.out, "  record 2 \"Data Path\": its command line is not quoted and its arguments hold a "
                               "backslash")) << check.out;
}

// A second name of the database in another folder is harmless: check tells of it as a
// note, and changes made through the tool are stored.
TEST_F(Kvbreg, CheckNotesASecondNameElsewhere)
{
    const std::string folder = "C:\\kvbt_elsewhere", other = folder + "\\other.dat";
    CreateDirectoryA(folder.c_str(), nullptr);
    DeleteIfPresent(other);
    WriteDb(InitialDb());
    ASSERT_TRUE(CreateHardLinkA(other.c_str(), RegDbPath().c_str(), nullptr)) << GetLastError();
    ToolResult check = RunKvbreg("check");
    EXPECT_EQ(check.code, 0u) << check.out;
    EXPECT_TRUE(Has(check.out, "the database has 2 names: another name elsewhere on the volume leads to the same file"))
        << check.out;
    EXPECT_TRUE(Has(check.out, "no problems found")) << check.out;
    ToolResult install = RunKvbreg("install \"Scan Desk\" C:\\scan.exe");
    EXPECT_EQ(install.code, 0u) << install.err;
    EXPECT_EQ(Parse(ReadDb()).records.size(), 1u);
    DeleteIfPresent(other);
    RemoveDirectoryA(folder.c_str());
}

TEST_F(Kvbreg, APressIsDispatched)
{
    Listener running({"ScannerButton"});
    ASSERT_TRUE(running.ready());
    const std::string command = "C:\\Apps\\Scan\\scan.exe";
    WriteDb(MakeDb(PrefsImage{}, {{"Scan Desk", command, WindowValue(running.window())},
                                  {"Gone App", WindowsDir() + "\\nowhere\\missing.exe"}}));

    ToolResult byName = RunKvbreg("launch \"scan desk\"");
    EXPECT_EQ(byName.code, 0u) << byName.err;
    EXPECT_TRUE(Has(byName.out, "its running window was told")) << byName.out;
    ToolResult byCommand = RunKvbreg("launch-exe \"c:\\apps\\scan\\SCAN.EXE\"");
    EXPECT_EQ(byCommand.code, 0u) << byCommand.err;
    EXPECT_EQ(Parse(ReadDb()).prefs.launchAppPath, command);

    ToolResult nobody = RunKvbreg("launch \"Nobody\"");
    EXPECT_EQ(nobody.code, 1u);
    EXPECT_TRUE(Has(nobody.err, "no application named \"Nobody\"")) << nobody.err;

    ToolResult gone = RunKvbreg("launch \"Gone App\"");
    EXPECT_EQ(gone.code, 1u);
    EXPECT_TRUE(Has(gone.err, "could not be started")) << gone.err;
    EXPECT_EQ(Parse(ReadDb()).records.size(), 1u) << "the library dropped it";

    running.Stop();
    EXPECT_EQ(running.Count("ScannerButton"), 2);
}

// A program too large to be given memory: WinExec answers 8 (not enough memory), the
// application stays registered, and the tool says that it was not started.
TEST_F(Kvbreg, AStartShortOfMemoryIsReported)
{
#ifdef _WIN64
    // The shortage comes from an image larger than a 32-bit address space holds; a 64-bit
    // program has room for any size its header can state. The 32-bit suite runs the case.
    GTEST_SKIP() << "a 64-bit image of any size fits a 64-bit address space";
#endif
    Bytes program = ReadFileBytes(HelperPath("listener"));
    ASSERT_GT(program.size(), 0x40u);
    const size_t pe = Dword(program, 0x3C);
    const size_t sizeOfImage = pe + 24 + 56;
    ASSERT_GT(program.size(), sizeOfImage + 4);
    for (int i = 0; i < 4; ++i)
        program[sizeOfImage + i] = static_cast<uint8_t>(0x7FF00000u >> (8 * i));
    const std::string huge = TempPath("huge") + ".exe";
    WriteFileBytes(huge, program);
    WriteDb(MakeDb(PrefsImage{}, {{"Scan Desk", huge}}));

    ToolResult r = RunKvbreg("launch \"Scan Desk\"");
    EXPECT_EQ(r.code, 1u) << r.out;
    EXPECT_TRUE(Has(r.err, "could not be started")) << r.err;
    EXPECT_FALSE(Has(r.out, "started")) << r.out;
    EXPECT_EQ(Parse(ReadDb()).records.size(), 1u) << "it stays registered";
    DeleteIfPresent(huge);
}

TEST_F(Kvbreg, PollingPendingAndAlone)
{
    WriteDb(InitialDb());
    EXPECT_EQ(RunKvbreg("polling").out, "on\n");
    EXPECT_EQ(RunKvbreg("polling off").out, "polling off\n");
    EXPECT_EQ(CheckPollingState(), 0u);
    EXPECT_EQ(RunKvbreg("polling").out, "off\n");
    EXPECT_EQ(RunKvbreg("polling on").code, 0u);
    EXPECT_EQ(CheckPollingState(), 1u);

    PrefsImage prefs;
    prefs.launchPending = 1;
    prefs.launchAppPath = "C:\\SCAN.EXE";
    WriteDb(MakeDb(prefs, {{"Scan Desk", "C:\\scan.exe"}}));
    ToolResult first = RunKvbreg("pending C:\\scan.exe");
    EXPECT_EQ(first.code, 0u);
    EXPECT_EQ(first.out, "pending\n");
    ToolResult second = RunKvbreg("pending C:\\scan.exe");
    EXPECT_EQ(second.code, 1u) << "asking took the launch";
    EXPECT_EQ(second.out, "not pending\n");

    EXPECT_EQ(RunKvbreg("alone C:\\scan.exe").code, 0u);
    EXPECT_EQ(RunKvbreg("alone C:\\other.exe").code, 1u);
}

TEST_F(Kvbreg, UpdateRemovesTheLegacyManagersRunEntry)
{
    HKEY run;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &run, nullptr), ERROR_SUCCESS);
    const char value[] = "C:\\kvbwatch\\kvbwatch.exe";
    RegSetValueExA(run, "kvbwatch", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), sizeof value);
    WriteDb(InitialDb());
    ToolResult r = RunKvbreg("update");
    EXPECT_EQ(r.code, 0u) << r.err;
    EXPECT_NE(RegQueryValueExA(run, "kvbwatch", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    RegCloseKey(run);
    EXPECT_TRUE(SameDb(ReadDb(), InitialDb()));
}

// A question about a database the tool cannot read gets no made-up answer: pending and
// alone say it is not known (exit code 3) and take nothing; the update says that nothing
// was entered (exit code 1), and names what it entered from a file it read.
TEST_F(Kvbreg, NoAnswerComesFromAFileNotRead)
{
    PrefsImage prefs;
    prefs.launchPending = 1;
    prefs.launchAppPath = "C:\\SCAN.EXE";
    const Bytes db = MakeDb(prefs, {{"Scan Desk", "C:\\scan.exe"}});
    struct Case { const char* name; DWORD share; } holds[] = {
        {"held without sharing", 0}, {"a directory", kNotHeld}, {"held for reading only", FILE_SHARE_READ}};
    for (const auto& h : holds) {
        SCOPED_TRACE(h.name);
        RemoveDb();
        if (h.share == kNotHeld)
            ASSERT_TRUE(CreateDirectoryA(RegDbPath().c_str(), nullptr));
        else
            WriteDb(db);
        HeldDb hold(h.share == kNotHeld ? FILE_SHARE_READ : h.share);
        ASSERT_EQ(hold.held(), h.share != kNotHeld);
        std::vector<std::string> questions = {"pending C:\\scan.exe"};
        // Reading only: the file can be read, and says what the library says.
        if (h.share != FILE_SHARE_READ)
            questions.push_back("alone C:\\scan.exe");
        for (const auto& q : questions) {
            ToolResult r = RunKvbreg(q);
            EXPECT_EQ(r.code, 3u) << q << "\n" << r.out << r.err;
            EXPECT_EQ(r.out, "") << q;
            EXPECT_TRUE(Has(r.err, h.share == FILE_SHARE_READ ? "is pending but could not be taken"
                                                                : "the answer is not known"))
                << q << "\n" << r.err;
        }
        if (h.share == kNotHeld) {
            ToolResult update = RunKvbreg("update");
            EXPECT_EQ(update.code, 1u) << update.out << update.err;
            EXPECT_FALSE(Has(update.out, "moved")) << update.out;
            EXPECT_TRUE(Has(update.err, "no application was entered")) << update.err;
        }
        hold.Release();
        RemoveDirectoryA(RegDbPath().c_str());
        if (h.share == kNotHeld)
            continue;
        ToolResult after = RunKvbreg("pending C:\\scan.exe");
        EXPECT_EQ(after.code, 0u) << after.err;
        EXPECT_EQ(after.out, "pending\n") << "nothing was taken while the file was held";
    }
    WriteDb(db);
    ToolResult update = RunKvbreg("update");
    EXPECT_EQ(update.code, 0u) << update.err;
    EXPECT_TRUE(Has(update.out, "1 registered application entered in its launch list:\n  \"Scan Desk\"\n"))
        << update.out;
}

// A database copy as a user might send it in, and what the checker must say about it.
TEST_F(Kvbreg, CheckFindsEveryProblemOfACopy)
{
    std::vector<RecordImage> two = {{"Scan Desk", "C:\\scan.exe"}, {"Photo Tool", "D:\\photo.exe"}};
    auto with = [](Bytes b, size_t at, size_t n, uint8_t fill) {
        for (size_t i = 0; i < n; ++i)
            b[at + i] = fill;
        return b;
    };
    PrefsImage defaultFive, defaultMinusTwo, defaultZero;
    defaultFive.defaultApp = 5;
    defaultMinusTwo.defaultApp = -2;
    defaultZero.defaultApp = 0;
    Bytes sound = MakeDb(PrefsImage{}, two);
    Bytes longer = sound;
    longer.resize(sound.size() + 123, 'z');
    // Whole records past the count, as a writer killed before its count or its end of
    // file leaves them: told, but no problem; a record and a half is damage.
    Bytes stale = sound;
    stale.resize(sound.size() + 2 * kRecord, 's');
    Bytes staleAndAHalf = sound;
    staleAndAHalf.resize(sound.size() + kRecord + kRecord / 2, 's');
    struct Case { const char* name; Bytes file; std::vector<std::string> says; DWORD code = 1; } cases[] = {
        {"sound", sound, {}, 0},
        {"whole records past the count", stale,
         {"the file holds 2 whole records past its count of 2 (800 bytes): harmless, trimmed by the next change",
          "no problems found"}, 0},
        {"a record and a half past the count", staleAndAHalf, {"600 bytes more than the count covers"}},
        {"shorter than the header", Bytes(100, 0), {"100 bytes long, shorter than the 280-byte header"}},
        {"count above the records", MakeDb(PrefsImage{}, two, 3),
         {"1080 bytes long, but its count of 3 records needs 1480 bytes (only 2 whole records are there)"}},
        {"bytes past the count", longer, {"123 bytes more than the count covers"}},
        {"name without NUL", with(sound, kHeader + kRecord + kRecName, 128, 'n'),
         {"record 1: the name fills its 128 bytes"}},
        {"command line without NUL", with(sound, kHeader + kRecPath, 260, 'c'),
         {"record 0: the command line fills its 260 bytes"}},
        {"LaunchAppPath without NUL", with(sound, kOffLaunchPath, 260, 'p'),
         {"LaunchAppPath fills its 260 bytes"}},
        {"DefaultApp past the end", MakeDb(defaultFive, two), {"DefaultApp is 5, outside the records 0 to 1"}},
        {"DefaultApp below -1", MakeDb(defaultMinusTwo, two), {"DefaultApp is -2"}},
        {"DefaultApp with no records", MakeDb(defaultZero, {}), {"DefaultApp is 0 with no records"}},
        {"names equal but for letter case",
         MakeDb(PrefsImage{}, {{"Scan Desk", "a"}, {"Photo Tool", "b"}, {"SCAN DESK", "c"}, {"scan desk", "d"}}),
         {"records 0, 2 and 3 share the name \"Scan Desk\""}},
        {"several at once", with(MakeDb(defaultFive, two, 4), kHeader + kRecName, 128, 'n'),
         {"3 problems:", "count of 4 records", "record 0: the name", "DefaultApp is 5"}},
    };
    const std::string copy = TempPath("sent_in") + ".reg";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(copy, c.file);
        ToolResult r = RunKvbreg("check --file \"" + copy + "\"");
        EXPECT_EQ(r.code, c.code) << r.out;
        if (c.says.empty()) {
            EXPECT_TRUE(Has(r.out, "no problems found")) << r.out;
        }
        for (const auto& part : c.says)
            EXPECT_TRUE(Has(r.out, part)) << r.out;
        EXPECT_TRUE(SameDb(ReadFileBytes(copy), c.file)) << "the copy is only read";
        EXPECT_FALSE(FileExists(RegDbPath())) << "the live database is not touched";
    }
    DeleteIfPresent(copy);

    // The live one by default; none there yet is no problem, and stays none.
    ToolResult none = RunKvbreg("check");
    EXPECT_EQ(none.code, 0u);
    EXPECT_FALSE(FileExists(RegDbPath()));
    WriteDb(MakeDb(defaultFive, two));
    EXPECT_EQ(RunKvbreg("check").code, 1u);
}

// Run elevated, share must give no rights to whatever a link in place of one of its
// files leads to: the link is refused by name, and the file it leads to keeps its bytes.
TEST_F(Kvbreg, ShareGivesNothingThroughALink)
{
    const std::string victim = WindowsDir() + "\\kvbt_share_victim.txt";
    const Bytes kept = {'m', 'i', 'n', 'e'};
    WriteFileBytes(victim, kept);
    WriteDb(InitialDb());
    RemoveLog();
    ASSERT_TRUE(MakeSymbolicLink(PressLogPath(), victim));
    ToolResult run = RunKvbreg("share");
    EXPECT_EQ(run.code, 1u) << run.out << run.err;
    EXPECT_TRUE(Has(run.err, "could not give the Users group read and write access to " + PressLogPath() +
                                 " (error 1920: the name is a link, left alone)"))
        << run.err;
    EXPECT_EQ(ReadFileBytes(victim), kept);
    EXPECT_TRUE(RemoveLink(PressLogPath()));
    DeleteIfPresent(victim);
}

TEST_F(Kvbreg, ShareMakesTheDatabaseAndLeavesItWhole)
{
    // Missing: made through the library, the 280 bytes of a new file, and shared. Wine
    // keeps no entry for Users, and the tool says that the file system did not keep it.
    const DWORD sharedCode = UnderWine() ? 1u : 0u;
    ToolResult made = RunKvbreg("share");
    EXPECT_EQ(made.code, sharedCode) << made.err;
    if (UnderWine()) {
        EXPECT_TRUE(Has(made.err, "kvbreg: the file system did not keep that entry: not every user may write " +
                                      RegDbPath())) << made.err;
    }
    EXPECT_TRUE(Has(made.out, "created " + RegDbPath())) << made.out;
    EXPECT_TRUE(Has(made.out, "gave the built-in Users group read and write access")) << made.out;
    EXPECT_TRUE(SameDb(ReadDb(), InitialDb()));
    // The press log beside it too, made as the first press makes it: a new, empty log.
    EXPECT_TRUE(Has(made.out, "created " + PressLogPath())) << made.out;
    Bytes log = ReadLog();
    EXPECT_EQ(log.size(), kLogSize);
    LogView view = ParseLog(log);
    EXPECT_TRUE(view.header);
    EXPECT_EQ(view.next, 1u);
    EXPECT_TRUE(view.entries.empty());
    // Again, and on a database with records: the bytes stay as they are.
    ToolResult again = RunKvbreg("share");
    EXPECT_EQ(again.code, sharedCode) << again.err;
    EXPECT_TRUE(Has(again.out, RegDbPath() + " is there")) << again.out;
    EXPECT_TRUE(Has(again.out, PressLogPath() + " is there")) << again.out;
    EXPECT_TRUE(SameDb(ReadDb(), InitialDb()));
    EXPECT_EQ(ReadLog(), log);
    // A program that is there: check finds nothing a press would unregister.
    Bytes db = MakeDb(PrefsImage{}, {{"Scan Desk", HelperPath("listener"), 0, 0, 1}});
    WriteDb(db);
    PutLaunchEntry("Scan Desk", "registered");
    EXPECT_EQ(RunKvbreg("share").code, sharedCode);
    EXPECT_TRUE(SameDb(ReadDb(), db));
    // The access rights themselves are checked where they are built (sharing_test): Wine
    // keeps no entry for Users; check says so rather than claim it.
    ToolResult check = RunKvbreg("check");
    EXPECT_EQ(check.code, 0u) << check.out;
    EXPECT_TRUE(Has(check.out, "every user may")) << check.out;
}

TEST_F(Kvbreg, CheckAndListReportACopyInTheVirtualStore)
{
    const std::string copy = VirtualStoreCopyPath();
    ASSERT_FALSE(copy.empty());
    std::string folder = copy.substr(0, copy.rfind('\\'));
    SHCreateDirectoryExA(nullptr, folder.c_str(), nullptr);
    ASSERT_NE(GetFileAttributesA(folder.c_str()), INVALID_FILE_ATTRIBUTES) << folder;
    WriteDb(MakeDb(PrefsImage{}, {{"Scan Desk", "C:\\scan.exe"}, {"Photo Tool", "D:\\photo.exe"}}));
    Bytes shadow = MakeDb(PrefsImage{}, {{"SCAN DESK", "C:\\scan.exe"}, {"Old Scanner", "E:\\old.exe"},
                                         {"Fax Desk", "F:\\fax.exe"}});
    WriteFileBytes(copy, shadow);

    ToolResult check = RunKvbreg("check");
    EXPECT_EQ(check.code, 1u) << check.out;
    for (const std::string& part : {std::string("a per-user copy shadows it"), copy, std::string("1480 bytes, 3 records counted (the database has 2)"),
                                    std::string("only in the copy: \"Old Scanner\", \"Fax Desk\""),
                                    std::string("only in the database: \"Photo Tool\"")})
        EXPECT_TRUE(Has(check.out, part)) << part << "\n" << check.out;
    ToolResult list = RunKvbreg("list");
    EXPECT_EQ(list.code, 0u);
    EXPECT_TRUE(Has(list.out, "a per-user copy shadows it")) << list.out;
    ToolResult json = RunKvbreg("list --json");
    EXPECT_TRUE(Has(json.out, "\"onlyInCopy\": [\"Old Scanner\", \"Fax Desk\"], \"onlyInDatabase\": [\"Photo Tool\"]"))
        << json.out;

    // With no real database at all, each program of this user sees the copy: a problem too,
    // and check still makes none.
    RemoveDb();
    check = RunKvbreg("check");
    EXPECT_EQ(check.code, 1u) << check.out;
    EXPECT_TRUE(Has(check.out, "(the database is missing)")) << check.out;
    EXPECT_FALSE(FileExists(RegDbPath()));
    EXPECT_TRUE(SameDb(ReadFileBytes(copy), shadow)) << "the copy is only read";
    DeleteIfPresent(copy);
    EXPECT_EQ(RunKvbreg("check").code, 0u);
}

// Scripts get one JSON object from list and show whatever the file's state, an unreadable
// file included, and the same exit code as the text.
TEST_F(Kvbreg, JsonGivesOneObjectWithTheStateOfTheDatabase)
{
    const Bytes db = MakeDb(PrefsImage{}, {{"Scan Desk", "C:\\scan.exe"}, {"Photo Tool", "D:\\photo.exe"}});
    struct Case {
        const char* name;
        bool withDb;
        DWORD share;   // the hold another program has on it, kNotHeld for none
        std::string args;
        DWORD code;
        std::vector<std::string> says;
    } cases[] = {
        {"list, no database", false, kNotHeld, "list --json", 0,
         {"\"state\": \"missing\"", "\"exists\": false", "\"applications\": []"}},
        {"list", true, kNotHeld, "list --json", 0, {"\"state\": \"usable\"", "\"recordCount\": 2"}},
        {"list, held without sharing", true, 0, "list --json", 1,
         {"\"state\": \"unreadable\"", "\"error\": 32,", "\"exists\": true", "\"applications\": []"}},
        {"show", true, kNotHeld, "show --json \"scan DESK\"", 0,
         {"\"state\": \"usable\"", "\"name\": \"scan DESK\"", "{\"index\": 0, \"name\": \"Scan Desk\", \"commandLine\": "
                                                              "\"C:\\\\scan.exe\""}},
        {"show, no record of the name", true, kNotHeld, "show --json Nobody", 1,
         {"\"state\": \"usable\"", "\"applications\": []"}},
        {"show, no database", false, kNotHeld, "show --json \"Scan Desk\"", 1,
         {"\"state\": \"missing\"", "\"applications\": []"}},
        {"show, held without sharing", true, 0, "show --json \"Scan Desk\"", 1,
         {"\"state\": \"unreadable\"", "\"error\": 32,", "\"applications\": []"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.withDb)
            WriteDb(db);
        else
            RemoveDb();
        HeldDb hold(c.share == kNotHeld ? FILE_SHARE_READ | FILE_SHARE_WRITE : c.share);
        if (c.share == kNotHeld)
            hold.Release();
        else
            ASSERT_TRUE(hold.held());
        ToolResult r = RunKvbreg(c.args);
        hold.Release();
        EXPECT_EQ(r.code, c.code) << r.out << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out.rfind("{\n", 0), 0u) << r.out;
        EXPECT_EQ(r.out.find("\n{"), std::string::npos) << "one object\n" << r.out;
        EXPECT_TRUE(r.out.size() > 2 && r.out.compare(r.out.size() - 2, 2, "}\n") == 0) << r.out;
        for (const auto& part : c.says)
            EXPECT_TRUE(Has(r.out, part)) << part << "\n" << r.out;
        if (c.withDb) {
            EXPECT_TRUE(SameDb(ReadDb(), db));
        } else {
            EXPECT_FALSE(FileExists(RegDbPath()));
        }
    }
}

// A file another program holds: without sharing it cannot even be read, past the bound of
// every call; shared for reading only, it can be read and not written. Each command says
// what did not happen, with exit code 1, and the file stays as it was. One case each, so
// that the shards share out the waits.
struct HeldCase {
    const char* name;
    DWORD share;
    std::string args;
    std::vector<std::string> firstErr;   // parts of the first line on stderr
    std::string out;                     // a part of what is said on stdout, or ""
    bool logged;                         // a press, whose own entry in the log says the same
};

std::vector<HeldCase> HeldCases()
{
    return {
        {"unregister_unreadable", 0, "unregister \"Scan Desk\"",
         {"kvbreg: could not remove \"Scan Desk\": cannot open " + RegDbPath() +
          " (error 32: another program holds it open)"}, "", false},
        {"polling_unreadable", 0, "polling off",
         {"kvbreg: polling off was not stored: cannot open " + RegDbPath() + " (error 32"}, "", false},
        {"launch_unreadable", 0, "launch \"Scan Desk\"",
         {"kvbreg: cannot open " + RegDbPath() + " (error 32: another program holds it open); nothing was pressed"}, "",
         false},
        {"launch_of_a_program_that_is_gone_not_to_be_written", FILE_SHARE_READ, "launch \"Gone App\"",
         {"kvbreg: \"Gone App\" could not be started from \"" + WindowsDir() + "\\nowhere\\missing.exe\" (WinExec ",
          ") and could not be unregistered; it stays registered"}, "", true},
        {"unregister_not_to_be_written", FILE_SHARE_READ, "unregister \"Scan Desk\"",
         {"kvbreg: could not remove \"Scan Desk\": the database cannot be written (error 32: another program holds it "
          "open); it is still registered"}, "", false},
        {"polling_not_to_be_written", FILE_SHARE_READ, "polling off",
         {"kvbreg: polling off was not stored: the database cannot be written (error 32"}, "", false},
        {"check_not_to_be_written", FILE_SHARE_READ, "check", {},
         "this process cannot open it for writing (error 32: another program holds it open): a change made from "
         "here is not stored", false},
    };
}

class KvbregHeld : public Kvbreg, public testing::WithParamInterface<HeldCase> {};

TEST_P(KvbregHeld, WhatAHeldFileKeptFromHappeningIsReported)
{
    const HeldCase& c = GetParam();
    const Bytes db = ScanAndGoneDb();
    WriteDb(db);
    HeldDb hold(c.share);
    ASSERT_TRUE(hold.held());
    ToolResult r = RunKvbreg(c.args);
    hold.Release();
    EXPECT_EQ(r.code, 1u) << r.out << r.err;
    if (c.firstErr.empty()) {
        EXPECT_EQ(r.err, "");
    }
    for (const auto& part : c.firstErr)
        EXPECT_TRUE(Has(FirstLine(r.err), part)) << part << "\n" << r.err;
    if (!c.out.empty()) {
        EXPECT_TRUE(Has(r.out, c.out)) << r.out;
    } else {
        EXPECT_FALSE(Has(r.out, "polling off") || Has(r.out, "started") || Has(r.out, "removed") ||
                     Has(r.out, "nothing to remove")) << r.out;
    }
    EXPECT_TRUE(SameDb(ReadDb(), db));
    if (c.logged) {
        // The press's own entry says the same.
        ToolResult log = RunKvbreg("log");
        EXPECT_TRUE(Has(log.out, "record 1 \"Gone App\": could not start")) << log.out;
        EXPECT_TRUE(Has(log.out, "and could not be unregistered; it stays registered")) << log.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Kvbreg, KvbregHeld, testing::ValuesIn(HeldCases()),
                         [](const testing::TestParamInfo<HeldCase>& info) { return std::string(info.param.name); });

// What a press did is read from its own entry in the press log: the notes it carries
// included, and said to be unknown when the log holds no entry of it.
TEST_F(Kvbreg, APressIsToldAsItsOwnLogEntryTellsIt)
{
    Listener running({"ScannerButton"});
    ASSERT_TRUE(running.ready());
    WriteDb(MakeDb(PrefsImage{}, {{"Scan Desk", "C:\\Apps\\Scan\\scan.exe", WindowValue(running.window())}}));
    const Bytes before = ReadDb();
    // The database lock, held here past the press's bound: the press still tells the
    // window, and stores nothing. The library of this process may hold a handle already.
    HANDLE lock = CreateMutexA(nullptr, FALSE, kDbLockName);
    ASSERT_NE(lock, nullptr);
    ASSERT_EQ(WaitForSingleObject(lock, 5000), static_cast<DWORD>(WAIT_OBJECT_0));
    ToolResult busy = RunKvbreg("launch \"Scan Desk\"");
    ReleaseMutex(lock);
    CloseHandle(lock);
    EXPECT_EQ(busy.code, 0u) << busy.err;
    EXPECT_TRUE(Has(FirstLine(busy.out), "pressed for \"Scan Desk\": its running window was told (0x")) << busy.out;
    EXPECT_TRUE(Has(FirstLine(busy.out), "; the database was busy: nothing was stored")) << busy.out;
    EXPECT_TRUE(SameDb(ReadDb(), before)) << "no LaunchAppPath was stored";
    ToolResult log = RunKvbreg("log -n 1");
    EXPECT_TRUE(Has(log.out, "told its running window 0x")) << log.out;
    EXPECT_TRUE(Has(log.out, "; the database was busy: nothing was stored")) << log.out;
    ToolResult json = RunKvbreg("log --json -n 1");
    EXPECT_TRUE(Has(json.out, "\"notes\": 1, \"databaseBusy\": true")) << json.out;

    // A directory where the log belongs: the press goes on, and leaves no entry to read.
    RemoveLog();
    ASSERT_TRUE(CreateDirectoryA(PressLogPath().c_str(), nullptr));
    ToolResult unknown = RunKvbreg("launch \"Scan Desk\"");
    EXPECT_EQ(unknown.code, 1u) << unknown.out;
    EXPECT_EQ(unknown.out, "");
    EXPECT_TRUE(Has(FirstLine(unknown.err), "kvbreg: pressed for \"Scan Desk\", but what became of the press is not "
                                            "known: the press log " + PressLogPath() + " holds no entry of it (" +
                                            PressLogPath() + " is a directory, not a press log"))
        << unknown.err;
    RemoveLog();
    running.Stop();
    EXPECT_EQ(running.Count("ScannerButton"), 2) << "both presses reached the window";
}

// What the log cannot show is said, with the same exit code in text and in JSON.
TEST_F(Kvbreg, TheLogSaysWhatItCannotShowAlikeInTextAndJson)
{
    WriteDb(InitialDb());
    LaunchApplication("Nobody");
    const Bytes sound = ReadLog();
    ASSERT_EQ(sound.size(), kLogSize);
    const Bytes newer = MakeLogImage(2);
    const std::string missing = TempPath("no_log") + ".log";
    struct Case {
        const char* name;
        const Bytes* log;
        std::string args;
        DWORD code;
        std::string out, err;   // parts of what each says; "" for nothing on stderr
    } cases[] = {
        {"a log of a later version", &newer, "log", 1, "",
         "kvbreg: " + PressLogPath() + " is a press log of version 2, later than the version 1 this tool reads"},
        {"a log of a later version, JSON", &newer, "log --json", 1, "\"state\": \"newer\",\n  \"version\": 2,", ""},
        {"a sound log, JSON", &sound, "log --json", 0, "\"state\": \"usable\",\n  \"version\": 1,", ""},
        {"a sound log", &sound, "log", 0, "no record matched\n", ""},
        {"a copy that is not there", nullptr, "log --file \"" + missing + "\"", 1, "",
         "kvbreg: there is no press log at " + missing},
        {"a copy that is not there, JSON", nullptr, "log --json --file \"" + missing + "\"", 1,
         "\"state\": \"missing\"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.log)
            WriteFileBytes(PressLogPath(), *c.log);
        ToolResult r = RunKvbreg(c.args);
        EXPECT_EQ(r.code, c.code) << r.out << r.err;
        EXPECT_TRUE(Has(r.out, c.out)) << r.out;
        if (c.err.empty()) {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_TRUE(Has(FirstLine(r.err), c.err)) << r.err;
        }
        if (c.log) {
            EXPECT_EQ(ReadLog(), *c.log) << "the log is only read";
        }
    }
}

// Files beside the database: the asides a killed call left and the spares of an earlier
// version are named; an aside whose process still runs is a change under way; names
// that are not the library's are not told. None of them is a problem.
TEST_F(Kvbreg, CheckNamesTheFilesCallsLeftBesideTheDatabase)
{
    WriteDb(MakeDb(PrefsImage{}, {{"Scan Desk", HelperPath("listener")}}));
    PutLaunchEntry("Scan Desk", "registered");
    Process ended = StartSelf("exit_at_once");
    ASSERT_EQ(ended.Wait(20000), 0u);
    const DWORD gone = ended.pid();
    auto aside = [](DWORD process, DWORD number, const char* format) {
        char name[40];
        std::snprintf(name, sizeof name, format, static_cast<unsigned long>(process), static_cast<unsigned long>(number));
        return std::string(name);
    };
    const DWORD self = GetCurrentProcessId();
    struct File { std::string name; size_t size; std::string says; } files[] = {
        {aside(gone, 1, "AUTOLNCH.%08lX-%08lX"), 400,
         "left by a call that was killed (process " + std::to_string(gone) + "); the next change removes it"},
        {aside(self, 0x2a, "AUTOLNCH.%08lx-%08lx"), 0,
         "being built by process " + std::to_string(self) + ", which still runs"},
        {"AUTOLNCH.TXT", 5, ""},
        {aside(gone, 1, "AUTOLNCH.%07lX-%08lX"), 5, ""},
        {aside(gone, 1, "AUTOLNCH.%08lX_%08lX"), 5, ""},
    };
    for (const auto& f : files)
        WriteFileBytes(WindowsDir() + "\\" + f.name, Bytes(f.size, 'a'));
    ToolResult check = RunKvbreg("check");
    EXPECT_EQ(check.code, 0u) << check.out;
    EXPECT_TRUE(Has(check.out, "no problems found")) << check.out;
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        std::string line = WindowsDir() + "\\" + f.name + " (" + std::to_string(f.size) + (f.size == 1 ? " byte): " : " bytes): ");
        if (f.says.empty()) {
            EXPECT_FALSE(Has(check.out, f.name)) << check.out;
        } else {
            EXPECT_TRUE(Has(check.out, line + f.says + "\n")) << check.out;
        }
        DeleteIfPresent(WindowsDir() + "\\" + f.name);
    }
}

KT_CHILD(exit_at_once)
{
    (void)argc;
    (void)argv;
    return 0;
}

// The roles unwritable_db.sh runs around the host's immutable flag on the database: a
// file that can be read and not written, as every standard user's is on Windows Vista
// and later before "kvbreg share" (Wine lets root write a read-only file).
KT_CHILD(unwritable_prepare)
{
    (void)argc;
    (void)argv;
    RemoveLog();
    WriteDb(ScanAndGoneDb());
    return 0;
}

KT_CHILD(unwritable_check)
{
    (void)argc;
    (void)argv;
    std::vector<std::string> failures;
    const std::string denied = "(error 5: access is denied)";
    struct Case {
        std::string args;
        std::vector<std::string> firstErr;   // parts of the first line on stderr
        std::string out;                     // a part of stdout
    } cases[] = {
        {"launch \"Gone App\"",
         {"kvbreg: \"Gone App\" could not be started from \"" + WindowsDir() + "\\nowhere\\missing.exe\" (WinExec ",
          ") and could not be unregistered; it stays registered"}, ""},
        {"unregister \"Scan Desk\"",
         {"kvbreg: could not remove \"Scan Desk\": the database cannot be written " + denied + "; it is still registered"},
         ""},
        {"polling off", {"kvbreg: polling off was not stored: the database cannot be written " + denied}, ""},
        {"install \"Photo Tool\" D:\\photo.exe",
         {"kvbreg: the database cannot be written " + denied + "; \"Photo Tool\" was not stored"}, ""},
        {"check", {}, "this process cannot open it for writing " + denied + ": a change made from here is not stored"},
    };
    for (const auto& c : cases) {
        ToolResult r = RunKvbreg(c.args);
        std::string seen = "kvbreg " + c.args + ": exit code " + std::to_string(r.code) + "\n" + r.out + r.err;
        if (r.code != 1)
            failures.push_back("exit code 1 expected; " + seen);
        for (const auto& part : c.firstErr)
            if (!Has(FirstLine(r.err), part))
                failures.push_back("\"" + part + "\" on stderr expected; " + seen);
        if (!Has(r.out, c.out))
            failures.push_back("\"" + c.out + "\" on stdout expected; " + seen);
        if (!SameDb(ReadDb(), ScanAndGoneDb()))
            failures.push_back("the database changed; " + seen);
    }
    for (const auto& f : failures)
        std::printf("%s\n", f.c_str());
    return failures.empty() ? 0 : 1;
}

KT_CHILD(unwritable_cleanup)
{
    (void)argc;
    (void)argv;
    RemoveLog();
    RemoveDb();
    return 0;
}

// Both programs carry an application manifest (resource 1, type 24): asInvoker, so that
// Windows never virtualizes their writes, and the Windows versions they know.
TEST(Manifests, BothProgramsRunAsInvokerOnEveryWindowsTheyKnow)
{
    const char* supportedOS[] = {"{e2011457-1546-43c5-a5fe-008deee3d3f0}", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
                                 "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
                                 "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"};
    for (const char* program : {"kvbreg", "kvbenrol"}) {
        SCOPED_TRACE(program);
        HMODULE image = LoadLibraryExA(HelperPath(program).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(image, nullptr);
        HRSRC found = FindResourceA(image, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
        ASSERT_NE(found, nullptr) << "no manifest resource";
        const char* data = static_cast<const char*>(LockResource(LoadResource(image, found)));
        std::string manifest(data ? data : "", data ? SizeofResource(image, found) : 0);
        FreeLibrary(image);
        EXPECT_TRUE(Has(manifest, "<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>")) << manifest;
        for (const char* id : supportedOS)
            EXPECT_TRUE(Has(manifest, std::string("<supportedOS Id=\"") + id + "\"/>")) << id;
    }
}

} // namespace
