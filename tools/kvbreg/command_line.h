// SPDX-License-Identifier: MIT
// Command lines as the system reads them: how one is joined from a program and its
// arguments, and where its program's name ends, as WinExec finds it.
#pragma once
#include <string>
#include <vector>

namespace kvbreg {

// One argument as the runtime libraries split a command line back into arguments:
// quoted when it holds a blank or a double quote or is empty; inside the quotes a
// double quote is escaped with a backslash, and the backslashes before one (or before
// the closing quote) are doubled. Any other argument is kept as it is.
std::string QuoteArgument(const std::string& argument);

// "PROGRAM" ARGUMENTS...: the program's path always in quotes (a path holds no double
// quote), each argument as QuoteArgument gives it, one space between them.
std::string JoinCommandLine(const std::string& program, const std::vector<std::string>& arguments);

// The names a press may start for the command line, in the order the system tries
// them: for a quoted program the text up to the closing quote (or the end) alone; for
// an unquoted one each leading part that ends at a blank, and the whole line.
struct ProgramNames {
    bool quoted = false;
    std::vector<std::string> candidates;
};
ProgramNames ProgramNamesOf(const std::string& commandLine);

// Whether a program's name says where it is (a folder or a drive); one that does not
// is looked for along the search path.
bool NamesAFolder(const std::string& programName);

} // namespace kvbreg
