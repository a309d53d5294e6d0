// SPDX-License-Identifier: MIT
// kvbreg: the database of the scanner-button launcher for setup scripts and support
// staff. Every change goes through the library's own calls; the tool itself only
// reads the file.
#include "commands.h"
#include "help.h"
#include "wide_arguments.h"
#include <windows.h>
#include <cstdio>
#include <string>

using namespace kvbreg;

namespace {

// The operand names of a usage text, "NAME COMMAND" or "[on|off]", for "X is missing".
std::string OperandName(const Command& c, size_t index)
{
    std::string words = c.operands;
    size_t start = 0;
    for (size_t i = 0; i < index && start != std::string::npos; ++i) {
        start = words.find(' ', start);
        if (start != std::string::npos)
            ++start;
    }
    if (start == std::string::npos)
        return "an operand";
    return words.substr(start, words.find(' ', start) - start);
}

// What a word too many most often is: the rest of a name or command line that holds a
// blank and was not quoted.
std::string TooManyText(const Command& c, const std::string& extra)
{
    std::string text = "unexpected \"" + extra + "\": quote a name or command line that holds spaces";
    if (c.options & kOptionExe)
        text += " (kvbreg install \"Scan Desk\" \"C:\\Apps\\scan.exe\"), or give the program and its arguments "
                "after --exe: kvbreg install NAME --exe PROGRAM [ARGUMENTS...]";
    return text;
}

} // namespace

int main(int argc, char** narrowArgv)
{
    // Every word is taken as typed, in wide characters, and put in the ANSI code page by
    // the library's rule; the commands see the ANSI words.
    AnsiArguments wide = ArgumentsInAnsi(argc, narrowArgv);
    char** argv = wide.argv.data();
    if (argc < 2) {
        std::fputs("kvbreg: no command given; \"kvbreg --help\" lists the commands\n", stderr);
        return kExitUsage;
    }
    std::string first = argv[1];
    std::string lowered = LowerAscii(first);
    if (lowered == "--help" || lowered == "-h" || first == "/?" || first == "-?") {
        PrintOverview();
        return kExitOk;
    }
    if (lowered == "--version" || lowered == "-v")
        first = "version";
    const Command* command = FindCommand(first);
    if (!command) {
        std::string nearest = NearestCommand(first);
        std::fputs(("kvbreg: there is no command \"" + first + "\"" +
                    (nearest.empty() ? "" : "; did you mean \"" + nearest + "\"?") +
                    " (\"kvbreg --help\" lists the commands)\n").c_str(),
                   stderr);
        return kExitUsage;
    }
    if (!wide.refusal.empty())
        return Usage(*command, wide.refusal);
    Arguments args;
    std::string bad = ParseArguments(argc, argv, 2, command->options, args);
    if (!bad.empty())
        return Usage(*command, bad);
    // A name has no second form: one that holds a program's short path was not written so.
    if (std::string(command->operands).rfind("NAME", 0) == 0 && !args.operands.empty() &&
        wide.IsShortened(args.operands[0]))
        return Usage(*command, "NAME holds characters that the ANSI code page " + std::to_string(GetACP()) +
                                   " cannot hold; a name must be written in that code page");
    if (args.help) {
        PrintCommandHelp(*command);
        return kExitOk;
    }
    // --exe PROGRAM [ARGUMENTS...] stands for the command line, the last operand.
    if (args.hasExe && args.operands.empty())
        return Usage(*command, OperandName(*command, 0) + " is missing (kvbreg install NAME --exe PROGRAM [ARGUMENTS...])");
    size_t given = args.operands.size() + (args.hasExe ? 1 : 0);
    if (given < command->minOperands)
        return Usage(*command, OperandName(*command, given) + " is missing");
    if (given > command->maxOperands)
        return Usage(*command, TooManyText(*command, args.operands[command->maxOperands - (args.hasExe ? 1 : 0)]));
    if (command->longestFirst) {
        std::string badText = CheckText(args.operands[0], OperandName(*command, 0).c_str(), command->longestFirst);
        if (!badText.empty())
            return Usage(*command, badText);
    }
    return command->run(*command, args);
}
