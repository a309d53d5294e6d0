// SPDX-License-Identifier: MIT
#include "enrol_command_line.h"
#include "name_end.h"
#include <cctype>

namespace kvbenrol {
namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool SameLetters(const std::string& text, size_t at, const std::string& word)
{
    if (at + word.size() > text.size())
        return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[at + i])) != std::tolower(static_cast<unsigned char>(word[i])))
            return false;
    return true;
}

// Where the program's own path ends.
size_t ProgramEnd(const std::string& line, size_t start, const std::string& ownFileName)
{
    if (start < line.size() && line[start] == '"') {
        size_t close = line.find('"', start + 1);
        return close == std::string::npos ? line.size() : close + 1;
    }
    // The first place where this program's file name stands as the last part of a path
    // and is followed by a blank or the end.
    if (!ownFileName.empty()) {
        for (size_t at = start; at + ownFileName.size() <= line.size(); ++at) {
            bool startsPart = at == start || line[at - 1] == '\\' || line[at - 1] == '/' || line[at - 1] == ':';
            size_t end = at + ownFileName.size();
            if (startsPart && SameLetters(line, at, ownFileName) && (end == line.size() || IsBlank(line[end])))
                return end;
        }
    }
    size_t end = start;
    while (end < line.size() && !IsBlank(line[end]))
        ++end;
    return end;
}

} // namespace

bool ApplicationNameFrom(const std::string& commandLine, const std::string& ownFileName, std::string& name)
{
    size_t start = 0;
    while (start < commandLine.size() && IsBlank(commandLine[start]))
        ++start;
    size_t at = ProgramEnd(commandLine, start, ownFileName);
    // Exactly one blank separates the path from the name; a name may begin with one.
    if (at < commandLine.size() && IsBlank(commandLine[at]))
        ++at;
    size_t hash = NameEnd(commandLine);
    if (hash == std::string::npos || hash <= at)
        return false;
    name = commandLine.substr(at, hash - at);
    return true;
}

} // namespace kvbenrol
