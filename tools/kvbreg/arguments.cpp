// SPDX-License-Identifier: MIT
#include "arguments.h"
#include <algorithm>

namespace kvbreg {
namespace {

// Every option a command may allow, as its usage line writes it.
struct OptionWord {
    unsigned option;
    const char* word;
};
// The words must be in lower case, because UnknownOption lowers what was typed before it looks for
// the nearest one.
const OptionWord kOptionWords[] = {
    {kOptionJson, "--json"}, {kOptionFile, "--file"}, {kOptionCount, "-n"}, {kOptionExe, "--exe"},
    {kOptionDryRun, "--dry-run"},
};

// Guesses only among the options this command allows, and "--help", so that it does not suggest a
// word that would be refused next.
std::string UnknownOption(const std::string& word, unsigned allowed)
{
    std::vector<std::string> known = {"--help"};
    for (const auto& o : kOptionWords)
        if (allowed & o.option)
            known.push_back(o.word);
    std::string nearest = NearestWord(LowerAscii(word), known);
    return "unknown option " + word + (nearest.empty() ? "" : "; did you mean " + nearest + "?");
}

// Letters left out, added, changed or two neighbours swapped, to turn one into the other.
size_t EditDistance(const std::string& a, const std::string& b)
{
    // d[i][j] is the cost of turning the first i letters of a into the first j of b; row 0 and
    // column 0 are nothing but additions or removals.
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
            // Two swapped neighbours cost 1: "lsit" is 1 away from "list", where two changed
            // letters would make it 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

} // namespace

std::string LowerAscii(const std::string& text)
{
    std::string lower = text;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

std::string NearestWord(const std::string& word, const std::vector<std::string>& known)
{
    std::string best;
    // Starting at 3 lets in distances up to 2, and since a later word must be strictly nearer, the
    // first of equals wins.
    size_t bestDistance = 3;
    for (const auto& k : known) {
        size_t distance = EditDistance(word, k);
        // A short word is near only what it does not have to be rewritten into.
        if (distance >= k.size() || distance >= word.size())
            continue;
        if (distance < bestDistance) {
            best = k;
            bestDistance = distance;
        }
    }
    if (!best.empty() || word.size() < 2)
        return best;
    // The start of exactly one word.
    for (const auto& k : known)
        if (k.compare(0, word.size(), word) == 0) {
            // A second match makes the start ambiguous: among the commands "li" gives "list", but
            // "la" gives nothing, as both "launch" and "launch-exe" begin with it.
            if (!best.empty())
                return "";
            best = k;
        }
    return best;
}

std::string ParseArguments(int argc, char** argv, int first, unsigned allowed, Arguments& out)
{
    bool optionsEnded = false;
    for (int i = first; i < argc; ++i) {
        std::string word = argv[i];
        std::string option = LowerAscii(word);
        if (!optionsEnded && (word == "/?" || word == "-?")) {
            out.help = true;
        } else if (optionsEnded || word.empty() || word[0] != '-' || word == "-") {
            out.operands.push_back(word);
        } else if (word == "--") {
            optionsEnded = true;
        } else if (option == "--help" || option == "-h") {
            out.help = true;
        } else if (option == "--json" && (allowed & kOptionJson)) {
            out.json = true;
        } else if (option == "--dry-run" && (allowed & kOptionDryRun)) {
            out.dryRun = true;
        } else if (option == "--file" && (allowed & kOptionFile)) {
            if (i + 1 >= argc || argv[i + 1][0] == '\0')
                return "--file needs the path of the file to read";
            out.hasFile = true;
            out.file = argv[++i];
        } else if (option == "--exe" && (allowed & kOptionExe)) {
            if (i + 1 >= argc || argv[i + 1][0] == '\0')
                return "--exe needs the path of a program";
            out.hasExe = true;
            out.exe = argv[i + 1];
            out.exeArguments.assign(argv + i + 2, argv + argc);
            return "";
        } else if (option == "-n" && (allowed & kOptionCount)) {
            std::string n = i + 1 < argc ? argv[i + 1] : "";
            bool digits = !n.empty() && n.size() <= 9 && n.find_first_not_of("0123456789") == std::string::npos;
            if (!digits || std::stoul(n) == 0)
                return "-n needs a number of entries, 1 or more";
            out.hasCount = true;
            out.count = std::stoul(n);
            ++i;
        } else {
            return UnknownOption(word, allowed);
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
    // The cast keeps bytes from 0x80 up, negative where char is signed, from being refused as
    // control characters.
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20)
            return std::string(what) + " holds a control character";
    return "";
}

} // namespace kvbreg
