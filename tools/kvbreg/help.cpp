// SPDX-License-Identifier: MIT
#include "help.h"
#include "command_runs.h"
#include <cstdio>
#include <string>

namespace kvbreg {
namespace {

// Builds the help texts from the command table and prints them on stdout. UsageLine turns a
// command's option bits and operands into its usage line, which PrintCommandHelp puts above the
// command's details; PrintOverview lists the table between fixed paragraphs.
std::string UsageLine(const Command& c)
{
    std::string line = std::string("usage: kvbreg ") + c.name;
    if (c.options & kOptionJson)
        line += " [--json]";
    if (c.options & kOptionFile)
        line += " [--file PATH]";
    if (c.options & kOptionCount)
        line += " [-n N]";
    if (c.options & kOptionDryRun)
        line += " [--dry-run]";
    // Operands are read through the pointer, so a command without any needs an empty string here,
    // not null.
    if (*c.operands)
        line += std::string(" ") + c.operands;
    // The --exe form takes other operands, so it gets a second line of its own.
    if (c.options & kOptionExe)
        line += std::string("\n   or: kvbreg ") + c.name + " NAME --exe PROGRAM [ARGUMENTS...]";
    return line;
}

} // namespace

void PrintOverview()
{
    std::printf("usage: kvbreg COMMAND [ARGUMENTS]\n"
                "Shows and changes the list of applications that a press of the scanner's button\n"
                "starts or tells (the database AUTOLNCH.REG in the Windows directory).\n\n"
                "Commands:\n");
    size_t count = 0;
    const Command* commands = AllCommands(count);
    for (size_t i = 0; i < count; ++i) {
        std::string head = std::string(commands[i].name) + (*commands[i].operands ? " " : "") + commands[i].operands;
        std::printf("  %-22s %s\n", head.c_str(), commands[i].summary);
    }
    std::printf("\n\"kvbreg COMMAND --help\" (or -h, /?) tells more of one; commands and options may\n"
                "be written in any letter case. Quote a name or command line that holds spaces.\n"
                "Exit codes: 0 done (or yes), 1 no (not found, a problem found, not stored),\n"
                "2 bad arguments (nothing was changed), 3 not known (pending, alone: the database\n"
                "cannot be read). \"kvbreg --version\" tells the version.\n");
}

void PrintCommandHelp(const Command& command)
{
    std::printf("%s\n%s\n", UsageLine(command).c_str(), command.details);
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

} // namespace kvbreg
