// SPDX-License-Identifier: MIT
// What kvbreg install stores and what it warns of: the command line given whole or as a
// program and its arguments, and a program a press could not start.
#pragma once
#include "arguments.h"
#include <string>

namespace kvbreg {

// The command line to store: COMMAND as given, or from --exe PROGRAM [ARGUMENTS...]
// the program's path in quotes and the arguments after it. Returns "" with `line` set,
// or the complaint.
std::string CommandLineToStore(const Arguments& args, std::string& line);

// One warning line on stderr for each thing wrong with the stored command line's
// program: not there, not a program, a blank in an unquoted path, no folder named.
// None stops the installation: the program may come later in the same setup.
void WarnAboutProgram(const Arguments& args, const std::string& name, const std::string& commandLine);

} // namespace kvbreg
