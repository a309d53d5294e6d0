#include "arguments.h"

namespace kvbreg {

std::string ParseArguments(int argc, char** argv, int first, unsigned allowed, Arguments& out)
{
    bool optionsEnded = false;
    for (int i = first; i < argc; ++i) {
        std::string word = argv[i];
        if (optionsEnded || word.empty() || word[0] != '-' || word == "-") {
            out.operands.push_back(word);
        } else if (word == "--") {
            optionsEnded = true;
        } else if (word == "--help" || word == "-h") {
            out.help = true;
        } else if (word == "--json" && (allowed & kOptionJson)) {
            out.json = true;
        } else if (word == "--file" && (allowed & kOptionFile)) {
            if (i + 1 >= argc || argv[i + 1][0] == '\0')
                return "--file needs the path of a database file";
            out.hasFile = true;
            out.file = argv[++i];
        } else if (word == "-n" && (allowed & kOptionCount)) {
            std::string n = i + 1 < argc ? argv[i + 1] : "";
            bool digits = !n.empty() && n.size() <= 9 && n.find_first_not_of("0123456789") == std::string::npos;
            if (!digits || std::stoul(n) == 0)
                return "-n needs a number of entries, 1 or more";
            out.hasCount = true;
            out.count = std::stoul(n);
            ++i;
        } else {
            return "unknown option " + word;
        }
    }
    return "";
}

std::string CheckText(const std::string& text, const char* what, size_t longest)
{
    if (text.empty())
        return std::string(what) + " is empty";
    if (text.size() > longest)
        return std::string(what) + " is " + std::to_string(text.size()) + " characters long; at most " +
               std::to_string(longest) + " are allowed";
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20)
            return std::string(what) + " holds a control character";
    return "";
}

} // namespace kvbreg
