// kvbreg: the database of the scanner-button launcher for setup scripts and support
// staff. Every change goes through the library's own calls; the tool itself only
// reads the file.
#include "commands.h"
#include "help.h"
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

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("kvbreg: no command given; \"kvbreg --help\" lists the commands\n", stderr);
        return kExitUsage;
    }
    std::string first = argv[1];
    if (first == "--help" || first == "-h" || first == "/?") {
        PrintOverview();
        return kExitOk;
    }
    const Command* command = FindCommand(first);
    if (!command) {
        std::fputs(("kvbreg: there is no command \"" + first + "\"; \"kvbreg --help\" lists the commands\n").c_str(),
                   stderr);
        return kExitUsage;
    }
    Arguments args;
    std::string bad = ParseArguments(argc, argv, 2, command->options, args);
    if (!bad.empty())
        return Usage(*command, bad);
    if (args.help) {
        PrintCommandHelp(*command);
        return kExitOk;
    }
    if (args.operands.size() < command->minOperands)
        return Usage(*command, OperandName(*command, args.operands.size()) + " is missing");
    if (args.operands.size() > command->maxOperands)
        return Usage(*command, "unexpected \"" + args.operands[command->maxOperands] +
                                   "\" (quote a name or command line that holds spaces)");
    return command->run(*command, args);
}
