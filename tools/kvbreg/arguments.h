// SPDX-License-Identifier: MIT
// The words after the command: operands, the few options, and the checks an operand
// must pass before anything is read or written.
#pragma once
#include "regdb/layout.h"
#include <string>
#include <vector>

namespace kvbreg {

enum Option : unsigned { kOptionJson = 1, kOptionFile = 2, kOptionCount = 4, kOptionExe = 8, kOptionDryRun = 16 };

struct Arguments {
    std::vector<std::string> operands;
    bool help = false;
    bool json = false;
    bool hasFile = false;
    std::string file;
    bool hasCount = false;   // -n N: at most N of what the command shows
    size_t count = 0;
    bool hasExe = false;     // --exe PROGRAM [ARGUMENTS...]: the command line given in parts
    std::string exe;
    std::vector<std::string> exeArguments;
    bool dryRun = false;
};

// Splits argv[first..] into operands and the options a command allows ("--help", "-h"
// and "/?" always; "--" ends the options), options without regard to letter case. The
// words after --exe PROGRAM are the program's arguments, options or not. Returns the
// complaint, or "" when they parse.
std::string ParseArguments(int argc, char** argv, int first, unsigned allowed, Arguments& out);

// The longest texts worth passing on: the library stores names and command lines of up
// to its own limits (79 and 255 characters), and matches nothing of 260 or more.
constexpr size_t kStoredNameChars = kvb::kStoredNameChars;
constexpr size_t kStoredCommandChars = kvb::kStoredPathChars;
constexpr size_t kLongestText = 259;

// Letters a to z lowered, the rest kept: commands and options are ASCII words.
std::string LowerAscii(const std::string& text);

// The word of `known` closest to `word` (a letter left out, added, changed or two
// swapped, at most twice, or the start of one word alone), or "" when none is close.
std::string NearestWord(const std::string& word, const std::vector<std::string>& known);

// "" when the operand is usable, else what is wrong with it; `what` names it ("NAME").
std::string CheckText(const std::string& text, const char* what, size_t longest);

} // namespace kvbreg
