// SPDX-License-Identifier: MIT
// The tool's commands. Each checks its operands first, so that a bad argument changes
// nothing, then reads the database or asks the library to act.
#pragma once
#include "arguments.h"

namespace kvbreg {

// Exit codes: done (or "yes"), "no" (nothing found, a problem found, not stored), bad
// arguments, and "not known" for a yes-or-no question the unreadable database keeps
// from being answered.
constexpr int kExitOk = 0;
constexpr int kExitNo = 1;
constexpr int kExitUsage = 2;
constexpr int kExitUnknown = 3;

struct Command {
    const char* name;
    const char* operands;     // as the usage line shows them
    unsigned options;         // beyond --help
    size_t minOperands, maxOperands;
    const char* summary;      // one line for the command list
    const char* details;      // the rest of its --help
    int (*run)(const Command& self, const Arguments& args);
    // The longest first operand, checked as CheckText checks it before the command runs,
    // so that a text the library would not take changes nothing; 0: not checked so.
    size_t longestFirst = 0;
};

// The command of that name, letter case aside.
const Command* FindCommand(const std::string& name);
// The command a mistyped name most likely meant, or "".
std::string NearestCommand(const std::string& name);
const Command* AllCommands(size_t& count);

// One line on stdout; gives kExitOk, for a command that ends with it.
int Say(const std::string& text);
// "kvbreg: text" as one line on stderr; gives kExitNo.
int Fail(const std::string& text);
// The text in double quotes, control characters shown as '?'.
std::string Quoted(const std::string& text);

// Prints "kvbreg COMMAND: complaint" as the one line on stderr and gives kExitUsage.
int Usage(const Command& command, const std::string& complaint);

} // namespace kvbreg
