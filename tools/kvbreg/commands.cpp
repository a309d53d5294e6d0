// SPDX-License-Identifier: MIT
#include "commands.h"
#include "access_report.h"
#include "beside_files.h"
#include "db_check.h"
#include "help.h"
#include "install_command.h"
#include "launch_command.h"
#include "kvbreg32.h"
#include "listing.h"
#include "press_commands.h"
#include "program_check.h"
#include "presslog/logpath.h"
#include "presslog/logwrite.h"
#include "regdb/dblock.h"
#include "regdb/fieldtext.h"
#include "common/filehandle.h"
#include "common/ownfile.h"
#include "snapshot.h"
#include "text_out.h"
#include "version_command.h"
#include <cstdio>

namespace kvbreg {

int Say(const std::string& text)
{
    std::fputs((text + "\n").c_str(), stdout);
    return kExitOk;
}

int Fail(const std::string& text)
{
    std::fputs(("kvbreg: " + text + "\n").c_str(), stderr);
    return kExitNo;
}

std::string Quoted(const std::string& text)
{
    return "\"" + Printable(text) + "\"";
}

namespace {

// Records the library treats as this application: for registration, names equal
// without regard to letter case.
int CountNamed(const DbSnapshot& db, const std::string& name)
{
    kvb::TextMatcher matcher(name.c_str(), kvb::LetterCase::Ignored);
    int n = 0;
    for (const auto& r : db.records)
        n += matcher.Matches(r.AppName, kvb::kAppNameSize);
    return n;
}

// Why a change the library refused was not made, as the file now stands, tested the way
// the library's own write open tests it: it cannot be read, or this process may not
// write it (read-only, held by another program, a link, a directory), or its count is at
// the most a count can say (for a new name), or the database lock could not be had.
std::string WhyNotStored(const DbSnapshot& db, const std::string& newName = std::string())
{
    DWORD attributes = db.path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(db.path.c_str());
    if (!db.opened && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return "the database cannot be written (" + db.path + " is a directory)";
    if (!db.opened)
        return UnreadableText(db);
    DWORD refusal = WriteRefusal(db.path);
    if (refusal)
        return "the database cannot be written (" + WriteRefusalText(db.path, refusal) + ")";
    if (!newName.empty() && db.count == kvb::kMaxRecordCount && CountNamed(db, newName) == 0) {
        if (db.records.size() < db.count)
            return "the database's count says " + std::to_string(db.count) +
                   " records, the most it can say, but the file holds " + Counted(db.records.size(), "whole record") +
                   ": it is damaged (see kvbreg check)";
        return "the database is full (" + std::to_string(kvb::kMaxRecordCount) + " records)";
    }
    HANDLE lock = kvb::OpenMachineMutex(kvb::kRegDbLockName, kvb::kRegDbLockLocalName);
    if (!lock)
        return "the database lock cannot be had (its name is taken by another kind of object, or it cannot be "
               "opened): nothing is stored without it";
    CloseHandle(lock);
    return "the database cannot be written now: another process held its lock past the call's bound";
}

// How many names the file has, 0 when the system does not say.
DWORD NamesOf(const std::string& path)
{
    kvb::FileHandle file(CreateFileA(path.c_str(), 0, kvb::kShareAll, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    DWORD attributes = 0, names = 0;
    return file.valid() && kvb::AttributesAndNames(file.get(), attributes, names) ? names : 0;
}

// A per-user VirtualStore copy of the live database, told when there is one; true then.
bool SayShadowCopy(const DbSnapshot& db)
{
    ShadowCopy shadow = FindShadowCopy(db);
    if (shadow.present)
        Say(ShadowText(db, shadow));
    return shadow.present;
}

int RunList(const Command&, const Arguments& args)
{
    DbSnapshot db = ReadLiveDb();
    bool unreadable = !db.opened && !db.missing();
    if (args.json) {
        PrintJson(db, AccessJson(db));
        return unreadable ? kExitNo : kExitOk;
    }
    if (unreadable)
        return Fail(UnreadableText(db));
    if (!db.opened) {
        Say(UnreadableText(db) + " yet; the library creates it on first use");
        SayShadowCopy(db);
    } else {
        PrintTable(db);
        Say("");
        Say(AccessText(ReadFileAccess(db.path), true));
        SayShadowCopy(db);
    }
    return kExitOk;
}

int RunShow(const Command& self, const Arguments& args)
{
    const std::string& name = args.operands[0];
    std::string bad = CheckText(name, "NAME", kLongestText);
    if (!bad.empty())
        return Usage(self, bad);
    DbSnapshot db = ReadLiveDb();
    bool unreadable = !db.opened && !db.missing();
    if (args.json)
        return PrintRecordsNamedJson(db, name) > 0 && !unreadable ? kExitOk : kExitNo;
    if (unreadable)
        return Fail(UnreadableText(db));
    if (PrintRecordsNamed(db, name) == 0)
        return Fail("no application named " + Quoted(name) + " is registered");
    return kExitOk;
}

int RunInstall(const Command& self, const Arguments& args)
{
    const std::string& name = args.operands[0];
    std::string command;
    std::string bad = CheckText(name, "NAME", kStoredNameChars);
    if (bad.empty())
        bad = CommandLineToStore(args, command);
    if (!bad.empty())
        return Usage(self, bad);
    UINT message = InstallLaunchApp(name.c_str(), command.c_str());
    DbSnapshot db = ReadLiveDb();
    if (message == 0)
        return Fail(WhyNotStored(db, name) + "; " + Quoted(name) + " was not stored");
    // Stored, as the library says; the file tells which record holds it.
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%04X", message);
    std::string where;
    kvb::TextMatcher matcher(name.c_str(), kvb::LetterCase::Ignored);
    for (size_t i = 0; i < db.records.size() && where.empty(); ++i)
        if (matcher.Matches(db.records[i].AppName, kvb::kAppNameSize))
            where = " as record " + std::to_string(i);
    Say("installed " + Quoted(name) + where + ": a press starts " + Printable(command));
    Say(std::string("  once it runs and registers its window, a press tells it with the \"") +
        KVBREG32_MSG_SCANNER_BUTTON + "\" message (" + hex + ")");
    WarnAboutProgram(args, name, command);
    return kExitOk;
}

int RunUnregister(const Command& self, const Arguments& args)
{
    const std::string& name = args.operands[0];
    std::string bad = CheckText(name, "NAME", kLongestText);
    if (!bad.empty())
        return Usage(self, bad);
    DbSnapshot before = ReadLiveDb();
    // Made whether or not the database holds it: the still-image launch list may still.
    BOOL removed = UnregisterLaunchApp(name.c_str());
    DbSnapshot after = ReadLiveDb();
    if (!removed || CountNamed(after, name) > 0)
        return Fail("could not remove " + Quoted(name) + ": " + WhyNotStored(after) +
                    (after.opened ? "; it is still registered" : ""));
    if (!after.opened && !after.missing())
        return Fail(UnreadableText(after) + "; whether " + Quoted(name) + " is still registered is not known");
    // "Not registered" is said only of a file that was read.
    if (!before.opened && !before.missing())
        return Fail(UnreadableText(before) + " before the removal; " + Quoted(name) +
                    " is not registered now, whether it was is not known");
    int count = CountNamed(before, name);
    if (count == 0)
        return Say("no application named " + Quoted(name) + " was registered; nothing to remove");
    return Say("removed " + Quoted(name) + (count > 1 ? " (" + std::to_string(count) + " records)" : ""));
}

int RunPolling(const Command& self, const Arguments& args)
{
    if (args.operands.empty()) {
        // The library reads a file it cannot open as "off"; the tool says it cannot.
        DbSnapshot db = ReadLiveDb();
        if (!db.opened && !db.missing())
            return Fail(UnreadableText(db));
        return Say(CheckPollingState() ? "on" : "off");
    }
    // Any letter case, as every word the tool takes.
    const std::string state = LowerAscii(args.operands[0]);
    if (state != "on" && state != "off")
        return Usage(self, "the state is on or off, not " + Quoted(args.operands[0]));
    if (!SetPollingState(state == "on" ? 1 : 0))
        return Fail("polling " + state + " was not stored: " + WhyNotStored(ReadLiveDb()));
    DbSnapshot db = ReadLiveDb();
    if (!db.opened)
        return Fail(UnreadableText(db) + "; whether polling " + state + " was stored is not known");
    return Say(std::string("polling ") + (db.prefs.PollingState ? "on" : "off"));
}

// Why a question about the database cannot be answered now, or "" when it can: the
// library reads a file it cannot open as holding nothing, the tool says it cannot.
std::string UnansweredBecause()
{
    DbSnapshot db = ReadLiveDb();
    return !db.opened && !db.missing() ? UnreadableText(db) : std::string();
}

// A yes-or-no question the library answers about a command line: the answer printed,
// and given as the exit code. A "no" from a file the library could not read is no
// answer: the file is looked at after it (the library takes nothing from a file it
// cannot read).
int Answer(const Command& self, const Arguments& args, bool (*ask)(const char*), const char* yes, const char* no,
           std::string (*whyNo)(const std::string&) = nullptr)
{
    std::string bad = CheckText(args.operands[0], "COMMAND", kLongestText);
    if (!bad.empty())
        return Usage(self, bad);
    bool answer = ask(args.operands[0].c_str());
    std::string unreadable = answer ? std::string() : UnansweredBecause();
    if (!unreadable.empty()) {
        Fail(unreadable + "; the answer is not known");
        return kExitUnknown;
    }
    std::string notKept = !answer && whyNo ? whyNo(args.operands[0]) : std::string();
    if (!notKept.empty()) {
        Fail(notKept);
        return kExitUnknown;
    }
    Say(answer ? yes : no);
    return answer ? kExitOk : kExitNo;
}

// A "not pending" from a file that still says pending for the command line: the library
// could not take the launch (it could not write the file).
std::string PendingNotTaken(const std::string& command)
{
    DbSnapshot db = ReadLiveDb();
    if (!db.opened || !db.HasWholeHeader() || !db.prefs.LaunchPending)
        return std::string();
    char wanted[kvb::kFieldCopySize];
    lstrcpynA(wanted, command.c_str(), sizeof wanted);
    kvb::AsciiUpper(wanted, sizeof wanted);
    char last[sizeof db.prefs.LaunchAppPath];
    CopyMemory(last, db.prefs.LaunchAppPath, sizeof last);
    kvb::AsciiUpper(last, sizeof last);
    if (!kvb::FieldEquals(last, sizeof last, wanted))
        return std::string();
    return "a launch of " + Quoted(command) + " is pending but could not be taken: " + WhyNotStored(db);
}

int RunPending(const Command& self, const Arguments& args)
{
    return Answer(self, args, [](const char* c) { return PushLaunchPending(c) != 0; }, "pending", "not pending",
                  PendingNotTaken);
}

int RunAlone(const Command& self, const Arguments& args)
{
    return Answer(self, args, [](const char* c) { return IsAppAlone(c) != FALSE; }, "alone", "not alone");
}

int RunUpdate(const Command&, const Arguments&)
{
    UpdateButtonSupport(nullptr, nullptr, nullptr, SW_HIDE);
    // What was entered is what the update read: the file as it stands now.
    DbSnapshot db = ReadLiveDb();
    if (!db.opened && !db.missing())
        return Fail(UnreadableText(db) + "; the legacy button manager was retired, but no application was entered in "
                                         "the still-image launch list");
    std::vector<std::string> entered;
    for (const auto& r : db.records)
        if (r.AppName[0] != '\0')
            entered.push_back(FieldText(r.AppName, kvb::kAppNameSize));
    Say("button support moved to the still-image service; " + Counted(entered.size(), "registered application") +
        " entered in its launch list" + (entered.empty() ? "" : ":"));
    for (const auto& name : entered)
        Say("  " + Quoted(name));
    return kExitOk;
}

int RunCheck(const Command&, const Arguments& args)
{
    DbSnapshot db = args.hasFile ? ReadDbFile(args.file) : ReadLiveDb();
    if (!db.opened) {
        // A copy that cannot be read is a "no", as for log --file: the arguments were sound.
        if (args.hasFile)
            return Fail(UnreadableText(db));
        if (!db.missing())
            return Fail(UnreadableText(db));
        Say(UnreadableText(db) + " yet; the library creates it on first use");
        for (const auto& beside : FilesBesideDb(db))
            Say(Printable(beside));
        // Programs that were redirected made their own copy instead: each sees another database.
        return SayShadowCopy(db) ? kExitNo : kExitOk;
    }
    Say(db.path + ": " + Counted(db.size, "byte") + ", " + Counted(db.count, "record") + " counted");
    std::vector<std::string> problems = FindProblems(db);
    std::vector<std::string> notes = FindNotes(db);
    if (!args.hasFile) {
        Say(AccessText(ReadFileAccess(db.path)));
        // Whoever else may write it, this process may not: every change made from here is refused.
        DWORD refusal = WriteRefusal(db.path);
        if (refusal)
            problems.insert(problems.begin(), "this process cannot open it for writing (" +
                                                  WriteRefusalText(db.path, refusal) +
                                                  "): a change made from here is not stored");
        for (const auto& beside : FilesBesideDb(db))
            notes.push_back(beside);
        // Harmless: writing through either name writes the one file.
        DWORD names = NamesOf(db.path);
        if (names > 1)
            notes.push_back("the database has " + std::to_string(names) +
                            " names: another name elsewhere on the volume leads to the same file (a removal "
                            "leaves that name with the contents before it)");
        ShadowCopy shadow = FindShadowCopy(db);
        if (shadow.present)
            problems.push_back(ShadowText(db, shadow));
        AddPressLogProblems(problems);
        AddProgramProblems(db, problems, notes);
    }
    for (const auto& n : notes)
        Say(Printable(n));
    if (problems.empty()) {
        Say("no problems found");
        return kExitOk;
    }
    Say(Counted(problems.size(), "problem") + ":");
    for (const auto& p : problems)
        Say("  " + Printable(p));
    return kExitNo;
}

enum class Shared { Done, NotKept, Refused };

// Gives the Users group read and write access to one of the files every user writes.
Shared ShareWithUsers(const std::string& path, const std::string& whatItGives)
{
    bool changed = false;
    DWORD error = ShareFile(path, &changed);
    if (error != ERROR_SUCCESS) {
        Fail("could not give the Users group read and write access to " + path + " (error " + std::to_string(error) +
             (error == ERROR_ACCESS_DENIED       ? "; run it elevated, as an administrator)"
              : error == ERROR_CANT_ACCESS_FILE ? ": the name is a link, left alone)"
                                                 : ")"));
        return Shared::Refused;
    }
    if (!changed) {
        Say("every user may read and write it already; its access rights are unchanged");
        return Shared::Done;
    }
    // Said as the file now stands: a file system may keep less than it was given.
    if (ReadFileAccess(path).everyUserMayWrite) {
        Say("gave the built-in Users group read and write access to it; " + whatItGives);
        return Shared::Done;
    }
    Say("gave the built-in Users group read and write access to it");
    Fail("the file system did not keep that entry: not every user may write " + path +
         (UnderWine() ? " (expected under Wine, which keeps a file's access rights as its Unix mode bits, with no "
                        "entry for Users; on Windows it is not)"
                      : ""));
    return Shared::NotKept;
}

int RunShare(const Command&, const Arguments&)
{
    DbSnapshot db = ReadLiveDb();
    bool created = false;
    if (db.missing()) {
        // The library creates the file whole on first use; asking for the polling
        // state is a use that changes nothing else. The tool never writes the format.
        CheckPollingState();
        db = ReadLiveDb();
        created = db.opened;
    }
    if (!db.opened)
        return Fail(UnreadableText(db) + "; nothing was shared");
    Say(created ? "created " + db.path : db.path + " is there");
    Say(kShareTrustText);
    Shared dbShared = ShareWithUsers(db.path, "every user now shares this database");
    if (dbShared == Shared::Refused)
        return kExitNo;
    // The press log beside it, made by the library's own code when it is missing, as
    // the first press would make it: presses of every user are logged in it.
    const char* logPath = kvb::PressLogPath();
    if (!logPath)
        return Fail("the Windows directory gives no usable path for the press log; it was not shared");
    bool logCreated = kvb::CreatePressLog();
    DWORD attributes = GetFileAttributesA(logPath);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return Fail(std::string("the press log ") + logPath + " cannot be made; it was not shared");
    Say(logCreated ? std::string("created ") + logPath : std::string(logPath) + " is there");
    Shared logShared = ShareWithUsers(logPath, "every user's presses are now logged in it");
    return dbShared == Shared::Done && logShared == Shared::Done ? kExitOk : kExitNo;
}

int RunHelp(const Command& self, const Arguments& args)
{
    if (args.operands.empty()) {
        PrintOverview();
        return kExitOk;
    }
    const Command* about = FindCommand(args.operands[0]);
    if (!about) {
        std::string nearest = NearestCommand(args.operands[0]);
        return Usage(self, "there is no command " + Quoted(args.operands[0]) +
                               (nearest.empty() ? "" : "; did you mean " + Quoted(nearest) + "?"));
    }
    PrintCommandHelp(*about);
    return kExitOk;
}

const Command kCommands[] = {
    {"list", "", kOptionJson, 0, 0, "show every registered application",
     "Shows the database: the polling switch, the default application, whether a launch\n"
     "is pending, and one line per application with its window (\"?\" after a window\n"
     "that no longer exists) and command line. Exit code 1 when it cannot be read.\n"
     "  --json   the same for scripts, as one JSON object (text in UTF-8) whose state\n"
     "           is usable, missing or unreadable (with the error)",
     RunList},
    {"show", "NAME", kOptionJson, 1, 1, "show one application in full",
     "Shows every record whose name is NAME, letter case aside. Exit code 1 when none is,\n"
     "or when the database cannot be read.\n"
     "  --json   the same for scripts, as one JSON object with the database's state and\n"
     "           the matching records",
     RunShow},
    {"install", "NAME COMMAND", kOptionExe, 2, 2, "install an application without a window",
     "Registers NAME with the command line that starts it, as a setup program does;\n"
     "an application of that name (letter case aside) takes the new command line.\n"
     "NAME has at most 79 characters, the command line at most 255. Exit code 1 when the\n"
     "database did not take it.\n"
     "  --exe PROGRAM [ARGUMENTS...]   instead of COMMAND: the tool stores \"PROGRAM\" in\n"
     "           quotes and each argument after it, itself quoted when it holds a blank or\n"
     "           is empty; every word after PROGRAM is an argument, options too\n"
     "Warns, and still installs, when the program is not there or is not a program (a\n"
     "press would unregister it), when an unquoted path holds a blank, and when the\n"
     "command line names no folder. More words than NAME and COMMAND are refused.",
     RunInstall},
    {"unregister", "NAME", 0, 1, 1, "remove an application",
     "Removes every record named NAME (letter case aside) and its entry in the\n"
     "still-image launch list. Removing a name that is not there is not an error.\n"
     "Exit code 1 when the removal was not made, or the database could not be read.",
     RunUnregister},
    {"launch", "NAME", kOptionDryRun, 1, 1, "press the button for an application",
     "Acts as a press of the scanner's button for NAME: a running application is told,\n"
     "one without a window is started from its command line (and unregistered when its\n"
     "program is missing or unusable). Says what became of the press as its entry in\n"
     "the press log tells it. Exit code 1 when nothing was pressed for, the application\n"
     "could not be told or started, or the log holds no entry of the press.\n"
     "  --dry-run   say what a press would do (tell window W with the message, start the\n"
     "              command line, or unregister it because its program is not there) and\n"
     "              change nothing: no press is made, logged, stored or sent; exit code 1\n"
     "              when the press would not reach the application",
     RunLaunchByName},
    {"launch-exe", "COMMAND", kOptionDryRun, 1, 1, "press the button for a command line",
     "As launch, finding the application by its command line (letter case aside).\n"
     "  --dry-run   say what a press would do, and change nothing",
     RunLaunchByCommand},
    {"polling", "[on|off]", 0, 0, 1, "show or switch button polling",
     "Without a state, prints on or off. With one, switches the legacy button manager's\n"
     "polling (on Windows before the still-image service, every top-level window is told).\n"
     "Exit code 1 when the state was not stored, or the database cannot be read.",
     RunPolling},
    {"pending", "COMMAND", 0, 1, 1, "take a pending launch of a command line",
     "Prints pending (exit code 0) when the last press started COMMAND and no one has\n"
     "asked since, else not pending (exit code 1). Asking takes the launch: a second\n"
     "ask answers not pending. Exit code 3 when the database cannot be read (held by\n"
     "another program, a directory): the answer is not known, and nothing is taken.",
     RunPending},
    {"alone", "COMMAND", 0, 1, 1, "ask whether an application is the only one",
     "Prints alone (exit code 0) when the only registered application has the command\n"
     "line COMMAND, else not alone (exit code 1). Exit code 3 when the database cannot\n"
     "be read (held by another program, a directory): the answer is not known.",
     RunAlone},
    {"update", "", 0, 0, 0, "move the machine to the still-image service",
     "Closes the legacy button manager, removes its Run entry, Start menu shortcuts and\n"
     "program, and enters every registered application in the still-image launch list;\n"
     "names the applications entered. Exit code 1 when the database cannot be read.",
     RunUpdate},
    {"check", "", kOptionFile, 0, 0, "look for problems in the database",
     "Reads the database without changing it and reports every problem found: a length\n"
     "that does not match the count, text fields without their ending NUL, a DefaultApp\n"
     "that designates no record, an empty name, names held by more than one record (letter\n"
     "case aside). Whole records past the count are told, but are no problem: the next\n"
     "change trims them. For the live one it also reports each record whose program file\n"
     "is not there or is not a program, found as a press finds it (a press would\n"
     "unregister it; only a note while its window lives), tells whether every user may\n"
     "write it, reports a file this process cannot write and a per-user copy under this\n"
     "user's VirtualStore that shadows it, names the files a killed call left beside it,\n"
     "and reads the press log: a log that presses cannot write, and applications whose\n"
     "last presses all failed the same way. A copy's programs are another machine's:\n"
     "--file does not look for them.\n"
     "Exit code 1 when there is a problem.\n"
     "  --file PATH   check a copy of a database instead of the live one",
     RunCheck},
    {"share", "", 0, 0, 0, "let every user write the database and the press log (setup, elevated)",
     "For setup programs, run elevated (as an administrator): creates the database and the\n"
     "press log (AUTOLNCH.LOG) when they are missing and gives the built-in Users group read\n"
     "and write access to each, keeping the rights they inherit from the Windows directory.\n"
     "Without it, on Windows Vista and later a standard user's change is refused, or goes to\n"
     "that user's own copy under VirtualStore that no other user or program sees. Running it again changes nothing.\n"
     "Sharing is a trust decision: any user may then set the command line a press starts for\n"
     "every other user, an administrator included; it suits a machine whose users trust each\n"
     "other. Without it setup programs (elevated) keep the list; on Vista and later a standard\n"
     "user's registration is refused for a program with a manifest, and goes to a private copy\n"
     "under VirtualStore for one without (check reports the copy).\n"
     "Exit code 1 when a file could not be created or its rights not changed, or when the\n"
     "file system did not keep the entry for Users.",
     RunShare},
    {"log", "", kOptionJson | kOptionFile | kOptionCount, 0, 0, "show what became of the last button presses",
     "Shows the press log (AUTOLNCH.LOG beside the database), newest first: for each call\n"
     "of LaunchApplication or LaunchExe its time (UTC), the argument, the program that\n"
     "pressed (with the still-image device and event when the service started it), the\n"
     "record found and what became of the press. Exit code 1 when the log cannot be read,\n"
     "and for a --file that is not there.\n"
     "  --json   the same for scripts, as one JSON object (text in UTF-8)\n"
     "  -n N     only the newest N presses\n"
     "  --file PATH   read a copy of a press log instead of the live one",
     RunLog},
    {"version", "", 0, 0, 0, "show the version of the tool and of the DLL it uses",
     "Prints the tool's version (also kvbreg --version or -V), and the version and path\n"
     "of the kvbreg32.dll it loaded, from their version resources.",
     RunVersion},
    {"help", "[COMMAND]", 0, 0, 1, "show the commands, or one command's help",
     "Shows the list of commands, or what COMMAND does.",
     RunHelp},
};

} // namespace

const Command* AllCommands(size_t& count)
{
    count = sizeof kCommands / sizeof kCommands[0];
    return kCommands;
}

const Command* FindCommand(const std::string& name)
{
    for (const Command& c : kCommands)
        if (LowerAscii(name) == c.name)
            return &c;
    return nullptr;
}

std::string NearestCommand(const std::string& name)
{
    std::vector<std::string> names;
    for (const Command& c : kCommands)
        names.push_back(c.name);
    return NearestWord(LowerAscii(name), names);
}

int Usage(const Command& command, const std::string& complaint)
{
    std::fputs(("kvbreg " + std::string(command.name) + ": " + complaint + "\n").c_str(), stderr);
    return kExitUsage;
}

} // namespace kvbreg
