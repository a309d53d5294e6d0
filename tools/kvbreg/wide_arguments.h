// SPDX-License-Identifier: MIT
// kvbreg's arguments as the system hands them over, in wide characters, each put in the
// ANSI code page by the library's own rule: exactly, or for a program's path by its short
// (8.3) form; a word that does neither is refused before anything is read or written.
#pragma once
#include <string>
#include <vector>

namespace kvbreg {

struct AnsiArguments {
    std::vector<std::string> words;   // argv[0] included
    std::vector<char*> argv;          // into words, for ParseArguments
    std::vector<std::string> shortened;   // the words that hold a short form of a path
    std::string refusal;              // why a word was refused, "" when none was
    bool IsShortened(const std::string& word) const;
};

// From GetCommandLineW(); argc and argv of main stand in where it cannot be split.
AnsiArguments ArgumentsInAnsi(int argc, char** argv);

} // namespace kvbreg
