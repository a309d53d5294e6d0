#include "commands.h"
#include "access_report.h"
#include "db_check.h"
#include "help.h"
#include "kvbreg32.h"
#include "listing.h"
#include "press_commands.h"
#include "presslog/logpath.h"
#include "presslog/logwrite.h"
#include "regdb/fieldtext.h"
#include "snapshot.h"
#include "text_out.h"
#include <cstdio>

namespace kvbreg {
namespace {

void Say(const std::string& text)
{
    std::fputs((text + "\n").c_str(), stdout);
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

// The record a button press goes to, matched as the launch dispatch matches: the first
// whose field equals the text once a to z are upper-cased.
const kvb::RegistryRecord* PressTarget(const DbSnapshot& db, const std::string& text, bool byCommandLine)
{
    for (const auto& r : db.records) {
        bool match = byCommandLine ? kvb::FieldEqualsUpperCase(r.AppPath, kvb::kAppPathSize, text.c_str(), text.size())
                                   : kvb::FieldEqualsUpperCase(r.AppName, kvb::kAppNameSize, text.c_str(), text.size());
        if (match)
            return &r;
    }
    return nullptr;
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
    if (!db.opened && !db.missing())
        return Fail(UnreadableText(db));
    if (args.json) {
        PrintJson(db, AccessJson(db));
    } else if (!db.opened) {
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
    if (!db.opened && !db.missing())
        return Fail(UnreadableText(db));
    if (PrintRecordsNamed(db, name) == 0)
        return Fail("no application named " + Quoted(name) + " is registered");
    return kExitOk;
}

int RunInstall(const Command& self, const Arguments& args)
{
    const std::string& name = args.operands[0];
    const std::string& command = args.operands[1];
    std::string bad = CheckText(name, "NAME", kStoredNameChars);
    if (bad.empty())
        bad = CheckText(command, "COMMAND", kStoredCommandChars);
    if (!bad.empty())
        return Usage(self, bad);
    UINT message = InstallLaunchApp(name.c_str(), command.c_str());
    if (message == 0)
        return Fail("the database is full or cannot be written; " + Quoted(name) + " was not stored");
    // The library reports no failed write; the file itself says whether the record is there.
    DbSnapshot db = ReadLiveDb();
    kvb::TextMatcher matcher(name.c_str(), kvb::LetterCase::Ignored);
    for (size_t i = 0; i < db.records.size(); ++i) {
        const kvb::RegistryRecord& r = db.records[i];
        if (matcher.Matches(r.AppName, kvb::kAppNameSize) && kvb::FieldEquals(r.AppPath, kvb::kAppPathSize, command.c_str())) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%04X", message);
            Say("installed " + Quoted(name) + " as record " + std::to_string(i) + "; a press reaches it as the \"" +
                KVBREG32_MSG_SCANNER_BUTTON + "\" message (" + hex + ")");
            return kExitOk;
        }
    }
    return Fail(db.opened ? "the database could not be written; " + Quoted(name) + " is not in it"
                          : UnreadableText(db));
}

int RunUnregister(const Command& self, const Arguments& args)
{
    const std::string& name = args.operands[0];
    std::string bad = CheckText(name, "NAME", kLongestText);
    if (!bad.empty())
        return Usage(self, bad);
    int before = CountNamed(ReadLiveDb(), name);
    // Made whether or not the database holds it: the still-image launch list may still.
    UnregisterLaunchApp(name.c_str());
    int after = CountNamed(ReadLiveDb(), name);
    if (after > 0)
        return Fail("the database could not be written; " + Quoted(name) + " is still in it");
    if (before == 0)
        Say("no application named " + Quoted(name) + " was registered; nothing to remove");
    else
        Say("removed " + Quoted(name) + (before > 1 ? " (" + std::to_string(before) + " records)" : ""));
    return kExitOk;
}

// Whether the start that a press just made took place. The library resets the launch
// event when the start fails; a started application keeps it signalled until it takes
// the press, and then its window is registered or its pending launch taken.
bool StartTookPlace(const std::string& name)
{
    bool signalled = false;
    if (HANDLE launched = OpenEventA(SYNCHRONIZE, FALSE, KVBREG32_LAUNCH_EVENT)) {
        signalled = WaitForSingleObject(launched, 0) == WAIT_OBJECT_0;
        CloseHandle(launched);
    }
    if (signalled)
        return true;
    DbSnapshot db = ReadLiveDb();
    if (db.opened && db.prefs.LaunchPending == 0)
        return true;
    kvb::TextMatcher matcher(name.c_str(), kvb::LetterCase::Ignored);
    for (const auto& r : db.records)
        if (matcher.Matches(r.AppName, kvb::kAppNameSize) && IsLiveWindow(r.AppWnd))
            return true;
    return false;
}

int RunLaunch(const Command& self, const Arguments& args, bool byCommandLine)
{
    const std::string& text = args.operands[0];
    const char* what = byCommandLine ? "COMMAND" : "NAME";
    std::string bad = CheckText(text, what, kLongestText);
    if (!bad.empty())
        return Usage(self, bad);
    DbSnapshot db = ReadLiveDb();
    const kvb::RegistryRecord* target = PressTarget(db, text, byCommandLine);
    if (!target)
        return Fail(std::string("no application ") + (byCommandLine ? "with the command line " : "named ") +
                    Quoted(text) + " is registered; nothing was done");
    std::string name = FieldText(target->AppName, kvb::kAppNameSize);
    std::string command = FieldText(target->AppPath, kvb::kAppPathSize);
    bool running = IsLiveWindow(target->AppWnd);
    if (byCommandLine)
        LaunchExe(text.c_str());
    else
        LaunchApplication(text.c_str());
    if (running) {
        Say("pressed for " + Quoted(name) + ": its running window was told");
        return kExitOk;
    }
    // A start that fails because the program is missing or unusable unregisters it.
    if (CountNamed(ReadLiveDb(), name) == 0)
        return Fail(Quoted(name) + " could not be started from " + Quoted(command) + " and was unregistered");
    // Short of memory or resources the start fails and the application stays registered.
    if (!StartTookPlace(name))
        return Fail(Quoted(name) + " could not be started from " + Quoted(command) +
                    " (the system is short of memory or resources); it stays registered");
    Say("pressed for " + Quoted(name) + ": started " + Quoted(command));
    return kExitOk;
}

int RunLaunchByName(const Command& self, const Arguments& args)
{
    return RunLaunch(self, args, false);
}

int RunLaunchByCommand(const Command& self, const Arguments& args)
{
    return RunLaunch(self, args, true);
}

int RunPolling(const Command& self, const Arguments& args)
{
    if (args.operands.empty()) {
        Say(CheckPollingState() ? "on" : "off");
        return kExitOk;
    }
    const std::string& state = args.operands[0];
    if (state != "on" && state != "off")
        return Usage(self, "the state is on or off, not " + Quoted(state));
    SetPollingState(state == "on" ? 1 : 0);
    Say(std::string("polling ") + (CheckPollingState() ? "on" : "off"));
    return kExitOk;
}

// A yes-or-no question the library answers about a command line: the answer printed,
// and given as the exit code.
int Answer(const Command& self, const Arguments& args, bool (*ask)(const char*), const char* yes, const char* no)
{
    std::string bad = CheckText(args.operands[0], "COMMAND", kLongestText);
    if (!bad.empty())
        return Usage(self, bad);
    bool answer = ask(args.operands[0].c_str());
    Say(answer ? yes : no);
    return answer ? kExitOk : kExitNo;
}

int RunPending(const Command& self, const Arguments& args)
{
    return Answer(self, args, [](const char* c) { return PushLaunchPending(c) != 0; }, "pending", "not pending");
}

int RunAlone(const Command& self, const Arguments& args)
{
    return Answer(self, args, [](const char* c) { return IsAppAlone(c) != FALSE; }, "alone", "not alone");
}

int RunUpdate(const Command&, const Arguments&)
{
    UpdateButtonSupport(nullptr, nullptr, nullptr, SW_HIDE);
    Say("button support moved to the still-image service");
    return kExitOk;
}

int RunCheck(const Command& self, const Arguments& args)
{
    DbSnapshot db = args.hasFile ? ReadDbFile(args.file) : ReadLiveDb();
    if (!db.opened) {
        if (args.hasFile)
            return Usage(self, UnreadableText(db));
        if (!db.missing())
            return Fail(UnreadableText(db));
        Say(UnreadableText(db) + " yet; the library creates it on first use");
        // Programs that were redirected made their own copy instead: each sees another database.
        return SayShadowCopy(db) ? kExitNo : kExitOk;
    }
    Say(db.path + ": " + Counted(db.size, "byte") + ", " + Counted(db.count, "record") + " counted");
    std::vector<std::string> problems = FindProblems(db);
    if (!args.hasFile) {
        Say(AccessText(ReadFileAccess(db.path)));
        ShadowCopy shadow = FindShadowCopy(db);
        if (shadow.present)
            problems.push_back(ShadowText(db, shadow));
        AddPressLogProblems(problems);
    }
    if (problems.empty()) {
        Say("no problems found");
        return kExitOk;
    }
    Say(Counted(problems.size(), "problem") + ":");
    for (const auto& p : problems)
        Say("  " + Printable(p));
    return kExitNo;
}

// Gives the Users group read and write access to one of the files every user writes.
int ShareWithUsers(const std::string& path, const std::string& whatItGives)
{
    bool changed = false;
    DWORD error = ShareFile(path, &changed);
    if (error != ERROR_SUCCESS)
        return Fail("could not give the Users group read and write access to " + path + " (error " +
                    std::to_string(error) + (error == ERROR_ACCESS_DENIED ? "; run it elevated, as an administrator)" : ")"));
    if (!changed) {
        Say("every user may read and write it already; its access rights are unchanged");
        return kExitOk;
    }
    // Said as the file now stands: a file system may keep less than it was given.
    if (ReadFileAccess(path).everyUserMayWrite)
        Say("gave the built-in Users group read and write access to it; " + whatItGives);
    else
        Say("gave the built-in Users group read and write access to it, but the file system did not keep that "
            "entry: not every user may write it");
    return kExitOk;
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
    int shared = ShareWithUsers(db.path, "every user now shares this database");
    if (shared != kExitOk)
        return shared;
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
    return ShareWithUsers(logPath, "every user's presses are now logged in it");
}

int RunHelp(const Command& self, const Arguments& args)
{
    if (args.operands.empty()) {
        PrintOverview();
        return kExitOk;
    }
    const Command* about = FindCommand(args.operands[0]);
    if (!about)
        return Usage(self, "there is no command " + Quoted(args.operands[0]));
    PrintCommandHelp(*about);
    return kExitOk;
}

const Command kCommands[] = {
    {"list", "", kOptionJson, 0, 0, "show every registered application",
     "Shows the database: the polling switch, the default application, whether a launch\n"
     "is pending, and one line per application with its window (\"?\" after a window\n"
     "that no longer exists) and command line.\n"
     "  --json   the same for scripts, as one JSON object (text in UTF-8)",
     RunList},
    {"show", "NAME", 0, 1, 1, "show one application in full",
     "Shows every record whose name is NAME, letter case aside. Exit code 1 when none is.",
     RunShow},
    {"install", "NAME COMMAND", 0, 2, 2, "install an application without a window",
     "Registers NAME with the command line that starts it, as a setup program does;\n"
     "an application of that name (letter case aside) takes the new command line.\n"
     "NAME has at most 79 characters, COMMAND at most 255. Exit code 1 when the\n"
     "database did not take it.",
     RunInstall},
    {"unregister", "NAME", 0, 1, 1, "remove an application",
     "Removes every record named NAME (letter case aside) and its entry in the\n"
     "still-image launch list. Removing a name that is not there is not an error.",
     RunUnregister},
    {"launch", "NAME", 0, 1, 1, "press the button for an application",
     "Acts as a press of the scanner's button for NAME: a running application is told,\n"
     "one without a window is started from its command line (and unregistered when its\n"
     "program is missing or unusable). Exit code 1 when nothing was pressed for or\n"
     "the application could not be started.",
     RunLaunchByName},
    {"launch-exe", "COMMAND", 0, 1, 1, "press the button for a command line",
     "As launch, finding the application by its command line (letter case aside).",
     RunLaunchByCommand},
    {"polling", "[on|off]", 0, 0, 1, "show or switch button polling",
     "Without a state, prints on or off. With one, switches the legacy button manager's\n"
     "polling (on Windows before the still-image service, every top-level window is told).",
     RunPolling},
    {"pending", "COMMAND", 0, 1, 1, "take a pending launch of a command line",
     "Prints pending (exit code 0) when the last press started COMMAND and no one has\n"
     "asked since, else not pending (exit code 1). Asking takes the launch: a second\n"
     "ask answers not pending.",
     RunPending},
    {"alone", "COMMAND", 0, 1, 1, "ask whether an application is the only one",
     "Prints alone (exit code 0) when the only registered application has the command\n"
     "line COMMAND, else not alone (exit code 1).",
     RunAlone},
    {"update", "", 0, 0, 0, "move the machine to the still-image service",
     "Closes the legacy button manager, removes its Run entry, Start menu shortcuts and\n"
     "program, and enters every registered application in the still-image launch list.",
     RunUpdate},
    {"check", "", kOptionFile, 0, 0, "look for problems in the database",
     "Reads the database without changing it and reports every problem found: a length\n"
     "that does not match the count, text fields without their ending NUL, a DefaultApp\n"
     "that designates no record, names held by more than one record. For the live one it\n"
     "also tells whether every user may write it, and reports a per-user copy under this\n"
     "user's VirtualStore that shadows it, and reads the press log: a log that presses\n"
     "cannot write, and applications whose last presses all failed the same way.\n"
     "Exit code 1 when there is a problem.\n"
     "  --file PATH   check a copy of a database instead of the live one",
     RunCheck},
    {"share", "", 0, 0, 0, "let every user write the database and the press log (setup, elevated)",
     "For setup programs, run elevated (as an administrator): creates the database and the\n"
     "press log (AUTOLNCH.LOG) when they are missing and gives the built-in Users group read\n"
     "and write access to each, keeping the rights they inherit from the Windows directory.\n"
     "Without it, on Windows Vista and later a standard user's change is refused, or goes to\n"
     "that user's own copy under VirtualStore that no other user or program sees. Running it again changes nothing.\n"
     "Exit code 1 when a file could not be created or its rights not changed.",
     RunShare},
    {"log", "", kOptionJson | kOptionFile | kOptionCount, 0, 0, "show what became of the last button presses",
     "Shows the press log (AUTOLNCH.LOG beside the database), newest first: for each call\n"
     "of LaunchApplication or LaunchExe its time (UTC), the argument, the program that\n"
     "pressed (with the still-image device and event when the service started it), the\n"
     "record found and what became of the press. Exit code 1 when the log cannot be read.\n"
     "  --json   the same for scripts, as one JSON object (text in UTF-8)\n"
     "  -n N     only the newest N presses\n"
     "  --file PATH   read a copy of a press log instead of the live one",
     RunLog},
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
        if (name == c.name)
            return &c;
    return nullptr;
}

int Usage(const Command& command, const std::string& complaint)
{
    std::fputs(("kvbreg " + std::string(command.name) + ": " + complaint + "\n").c_str(), stderr);
    return kExitUsage;
}

} // namespace kvbreg
