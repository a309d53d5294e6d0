// SPDX-License-Identifier: MIT
#include "wide_arguments.h"
#include "common/ansi_command_line.h"
#include <windows.h>
#include <shellapi.h>

namespace kvbreg {
namespace {

// The word as the code page shows it, '?' for what it lacks: for the complaint alone.
std::string Lossy(const wchar_t* word)
{
    // The length -1 makes the size include the closing NUL, so even an empty word gives 1; the
    // resize below takes the NUL off again.
    int size = WideCharToMultiByte(CP_ACP, 0, word, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return "";
    std::string text(size, '\0');
    WideCharToMultiByte(CP_ACP, 0, word, -1, &text[0], size, nullptr, nullptr);
    text.resize(size - 1);
    return text;
}

std::string Refusal(const wchar_t* word, kvb::CommandLineFit fit)
{
    std::string text = "\"" + Lossy(word) + "\" holds characters that the ANSI code page " +
                       std::to_string(GetACP()) + " cannot hold (shown as ?): the database holds ANSI text, so ";
    if (fit == kvb::CommandLineFit::TooLong)
        return "a word of more than 32767 characters, which no command line holds; nothing was done";
    if (fit == kvb::CommandLineFit::Arguments)
        return text + "the arguments after a program's path must be written in that code page; nothing was done";
    return text + "a name or an argument must be written in that code page; a program's path is stored by its "
                  "short (8.3) form, and this one has none (is the program there yet, on a volume that keeps short "
                  "names?); nothing was done";
}

} // namespace

// Compares by text and not by position, so a word typed twice answers the same both times.
bool AnsiArguments::IsShortened(const std::string& word) const
{
    for (const auto& s : shortened)
        if (s == word)
            return true;
    return false;
}

AnsiArguments ArgumentsInAnsi(int argc, char** argv)
{
    AnsiArguments out;
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    // A count that differs from argc means the two splits do not match word for word, so the wide
    // words cannot stand in for argv.
    if (!wide || count != argc) {
        // The runtime split the line otherwise: its own words, as they are.
        if (wide)
            LocalFree(wide);
        out.words.assign(argv, argv + argc);
    } else {
        // The program's own name is taken as the runtime gave it and can cause no refusal.
        out.words.push_back(argv[0]);
        for (int i = 1; i < count; ++i) {
            kvb::AnsiCommandLine word(wide[i]);
            if (!word.usable()) {
                // Only the first refused word is explained. Its lossy form is still added, so that
                // later words keep their positions.
                if (out.refusal.empty())
                    out.refusal = Refusal(wide[i], word.fit());
                out.words.push_back(Lossy(wide[i]));
                continue;
            }
            out.words.push_back(word.get());
            if (word.fit() == kvb::CommandLineFit::ShortForm)
                out.shortened.push_back(word.get());
        }
        LocalFree(wide);
    }
    // Pointers are taken only once words is complete, because a push_back can move the strings.
    // For the same reason words must not change afterwards, and a copy of the struct would have an
    // argv that still points into the original's words.
    for (auto& w : out.words)
        out.argv.push_back(&w[0]);
    // Ends the list with a null pointer, as main's own argv ends; argv is therefore one longer
    // than words.
    out.argv.push_back(nullptr);
    return out;
}

} // namespace kvbreg
