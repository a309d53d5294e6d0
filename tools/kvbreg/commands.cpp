// SPDX-License-Identifier: MIT
#include "commands.h"
#include "text_out.h"
#include <cstdio>

namespace kvbreg {

// Carries out the tool's commands. Each row of kCommands ties a name to its help, the options and
// operand counts it allows, and the function that runs it on the parsed arguments. These functions
// leave changes of the records to the library and read the file again to word what came of them.
// Say, Fail and Usage print a line and return the exit code that goes with it, so a command can
// end by returning one of them. Functions that read operands[0] without a test rely on the row's
// lowest operand count having been enforced.
int Say(const std::string& text)
{
    std::fputs((text + "\n").c_str(), stdout);
    return kExitOk;
}

// Printing does not end the command: a caller returns the result, or, like ShareWithUsers, uses
// the message alone and returns an answer of its own.
int Fail(const std::string& text)
{
    std::fputs(("kvbreg: " + text + "\n").c_str(), stderr);
    return kExitNo;
}

std::string Quoted(const std::string& text)
{
    return "\"" + Printable(text) + "\"";
}

// For complaints about the words given, told under the command's own name; Fail is for an action
// that was understood but did not work out.
int Usage(const Command& command, const std::string& complaint)
{
    std::fputs(("kvbreg " + std::string(command.name) + ": " + complaint + "\n").c_str(), stderr);
    return kExitUsage;
}

} // namespace kvbreg
