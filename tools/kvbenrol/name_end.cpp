// SPDX-License-Identifier: MIT
#include "name_end.h"
#include <cctype>

namespace kvbenrol {
namespace {

// Walks a command line from its right end to find the "#" that closes the name, so that one inside
// the name or inside the service's arguments is passed over.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool StartsSwitch(const std::string& line, size_t at)
{
    static const char kSwitch[] = "/sti";
    for (size_t i = 0; i < sizeof kSwitch - 1; ++i)
        if (at + i >= line.size() || std::tolower(static_cast<unsigned char>(line[at + i])) != kSwitch[i])
            return false;
    return true;
}

// What follows the "#" at `hash` is the end, or the service's arguments.
bool EndsName(const std::string& line, size_t hash)
{
    size_t at = hash + 1;
    while (at < line.size() && IsBlank(line[at]))
        ++at;
    // The blank is needed only before the switch: "Scan# /StiDevice:x" ends the name at its "#",
    // "Scan#/StiDevice:x" does not.
    return at == line.size() || (at > hash + 1 && StartsSwitch(line, at));
}

} // namespace

size_t NameEnd(const std::string& commandLine)
{
    for (size_t hash = commandLine.rfind('#'); hash != std::string::npos; hash = commandLine.rfind('#', hash - 1)) {
        if (EndsName(commandLine, hash))
            return hash;
        // From position 0, hash - 1 would wrap round to npos and rfind would start again at the
        // line's end, for ever.
        if (hash == 0)
            break;
    }
    return std::string::npos;
}

} // namespace kvbenrol
