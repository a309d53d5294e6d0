// SPDX-License-Identifier: MIT
#include "still_image_args.h"
#include "name_end.h"
#include <cctype>

namespace kvbenrol {
namespace {

// Cuts the device and the event out of what follows the "#" that NameEnd finds. The switches are
// looked for in a lowered copy of that text, while the values are taken from the text as written.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The value after `option` in the arguments, which `lowered` holds in lower case.
std::string ValueOf(const std::string& args, const std::string& lowered, const std::string& option)
{
    size_t at = lowered.find(Lower(option));
    // A switch counts only after a blank, so "/stievent:" in the middle of a device path is not
    // taken for the event.
    while (at != std::string::npos && at > 0 && !IsBlank(args[at - 1]))
        at = lowered.find(Lower(option), at + 1);
    if (at == std::string::npos)
        return "";
    size_t start = at + option.size();
    if (start < args.size() && args[start] == '"') {
        size_t close = args.find('"', start + 1);
        // Without a closing quote the value runs to the end of the arguments.
        return args.substr(start + 1, close == std::string::npos ? std::string::npos : close - start - 1);
    }
    size_t end = start;
    while (end < args.size() && !IsBlank(args[end]))
        ++end;
    return args.substr(start, end - start);
}

} // namespace

StillImageArgs StillImageArgsFrom(const std::string& commandLine)
{
    StillImageArgs found;
    size_t hash = NameEnd(commandLine);
    if (hash == std::string::npos)
        return found;
    // What follows the "#" directly is the service's own: " /StiDevice:..." with its blank.
    std::string args = " " + commandLine.substr(hash + 1);
    // Lowered byte for byte, so a position found in one text holds in the other.
    std::string lowered = Lower(args);
    found.device = ValueOf(args, lowered, "/StiDevice:");
    found.event = ValueOf(args, lowered, "/StiEvent:");
    return found;
}

} // namespace kvbenrol
