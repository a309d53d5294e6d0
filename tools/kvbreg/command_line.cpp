// SPDX-License-Identifier: MIT
#include "command_line.h"

namespace kvbreg {

// Puts a command line together so that it splits back into the same arguments, and takes one apart
// to find the names its program may have. QuoteArgument and JoinCommandLine do the first,
// ProgramNamesOf the second.
std::string QuoteArgument(const std::string& argument)
{
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos)
        return argument;
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes mean themselves except before a double quote.
        quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, '\\');
    return quoted + "\"";
}

std::string JoinCommandLine(const std::string& program, const std::vector<std::string>& arguments)
{
    std::string line = "\"" + program + "\"";
    for (const auto& argument : arguments)
        line += " " + QuoteArgument(argument);
    return line;
}

ProgramNames ProgramNamesOf(const std::string& commandLine)
{
    ProgramNames names;
    if (!commandLine.empty() && commandLine[0] == '"') {
        names.quoted = true;
        // Without a closing quote find gives npos, and the huge length takes the rest of the line.
        names.candidates.push_back(commandLine.substr(1, commandLine.find('"', 1) - 1));
        return names;
    }
    // The end counts as a blank, so the whole line comes last: C:\My App\a.exe gives C:\My, then
    // itself.
    for (size_t i = 0; i <= commandLine.size(); ++i) {
        if (i < commandLine.size() && commandLine[i] != ' ' && commandLine[i] != '\t')
            continue;
        // Blanks in a row end the same name; an empty leading part names nothing.
        if (i > 0 && commandLine[i - 1] != ' ' && commandLine[i - 1] != '\t')
            names.candidates.push_back(commandLine.substr(0, i));
    }
    return names;
}

bool NamesAFolder(const std::string& programName)
{
    return programName.find_first_of("\\/:") != std::string::npos;
}

} // namespace kvbreg
