// SPDX-License-Identifier: MIT
// The commands in the order the overview lists them: their operands, options and help.
#include "command_runs.h"
#include "help.h"
#include "press_commands.h"
#include "text_out.h"

namespace kvbreg {
namespace {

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
     RunShow, kLongestText},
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
     RunInstall, kStoredNameChars},
    {"unregister", "NAME", 0, 1, 1, "remove an application",
     "Removes every record named NAME (letter case aside) and its entry in the\n"
     "still-image launch list. Removing a name that is not there is not an error.\n"
     "Exit code 1 when the removal was not made, or the database could not be read.",
     RunUnregister, kLongestText},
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
     RunLaunchByName, kLongestText},
    {"launch-exe", "COMMAND", kOptionDryRun, 1, 1, "press the button for a command line",
     "As launch, finding the application by its command line (letter case aside).\n"
     "  --dry-run   say what a press would do, and change nothing",
     RunLaunchByCommand, kLongestText},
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
     RunPending, kLongestText},
    {"alone", "COMMAND", 0, 1, 1, "ask whether an application is the only one",
     "Prints alone (exit code 0) when the only registered application has the command\n"
     "line COMMAND, else not alone (exit code 1). Exit code 3 when the database cannot\n"
     "be read (held by another program, a directory): the answer is not known.",
     RunAlone, kLongestText},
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

} // namespace kvbreg
