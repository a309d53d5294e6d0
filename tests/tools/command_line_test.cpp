// SPDX-License-Identifier: MIT
// The command line kvbreg install --exe stores, split back into words by the system's own
// parser, and the program names a start tries for a stored command line.
#include "command_line.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

namespace {

// The words the system's parser finds in an ANSI command line.
std::vector<std::string> SplitBySystem(const std::string& line)
{
    // Length -1 takes in the terminating null, so the count and the buffer include it.
    int wide = MultiByteToWideChar(CP_ACP, 0, line.c_str(), -1, nullptr, 0);
    std::wstring text(wide, L'\0');
    MultiByteToWideChar(CP_ACP, 0, line.c_str(), -1, &text[0], wide);
    int count = 0;
    LPWSTR* words = CommandLineToArgvW(text.c_str(), &count);
    std::vector<std::string> out;
    // When the parser fails, words is null and the result stays empty, which the caller's size
    // check then reports.
    for (int i = 0; words && i < count; ++i) {
        char ansi[1024];
        // A word must fit in 1024 bytes with its null, which those in the table do by far.
        WideCharToMultiByte(CP_ACP, 0, words[i], -1, ansi, sizeof ansi, nullptr, nullptr);
        out.push_back(ansi);
    }
    // One call frees the pointers and the strings, since the parser returns them as a single
    // block.
    LocalFree(words);
    return out;
}

// Checks the exact stored text and also that the system's parser turns it back into the same
// arguments, so a quoting rule that merely looks right fails here.
TEST(CommandLine, JoinedArgumentsSplitBackAsTheyWereGiven)
{
    const std::string program = "C:\\Program Files\\Scan Desk\\scan.exe";
    struct Case { std::vector<std::string> arguments; std::string stored; } cases[] = {
        {{}, "\"C:\\Program Files\\Scan Desk\\scan.exe\""},
        {{"/button"}, "\"C:\\Program Files\\Scan Desk\\scan.exe\" /button"},
        {{"/in", "C:\\My Scans\\"}, "\"C:\\Program Files\\Scan Desk\\scan.exe\" /in \"C:\\My Scans\\\\\""},
        {{""}, "\"C:\\Program Files\\Scan Desk\\scan.exe\" \"\""},
        {{"a b", "c"}, "\"C:\\Program Files\\Scan Desk\\scan.exe\" \"a b\" c"},
        {{"say \"hi\""}, "\"C:\\Program Files\\Scan Desk\\scan.exe\" \"say \\\"hi\\\"\""},
        {{"x\"y"}, "\"C:\\Program Files\\Scan Desk\\scan.exe\" \"x\\\"y\""},
        {{"back\\\\\"slash"}, "\"C:\\Program Files\\Scan Desk\\scan.exe\" \"back\\\\\\\\\\\"slash\""},
        {{"C:\\dir\\", "tab\there"}, "\"C:\\Program Files\\Scan Desk\\scan.exe\" C:\\dir\\ \"tab\there\""},
        {{"--help", "-n"}, "\"C:\\Program Files\\Scan Desk\\scan.exe\" --help -n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        std::string line = kvbreg::JoinCommandLine(program, c.arguments);
        EXPECT_EQ(line, c.stored);
        std::vector<std::string> words = SplitBySystem(line);
        // Fatal, because the loop below indexes words by the number of arguments.
        ASSERT_EQ(words.size(), c.arguments.size() + 1);
        EXPECT_EQ(words[0], program);
        for (size_t i = 0; i < c.arguments.size(); ++i)
            EXPECT_EQ(words[i + 1], c.arguments[i]);
    }
}

// A quoted line gives one name, up to the closing quote or the end of the line. An unquoted one is
// ambiguous, so it gives a candidate for each place a blank could end the path, shortest first,
// and the whole line last. A run of blanks counts once: "a  b\tc" gives "a", "a  b" and "a  b\tc".
// An empty line gives no candidate.
TEST(CommandLine, TheProgramsNameEndsAtTheQuoteOrAtEachBlank)
{
    struct Case { std::string line; bool quoted; std::vector<std::string> names; } cases[] = {
        {"\"C:\\Program Files\\Scan\\scan.exe\" /b", true, {"C:\\Program Files\\Scan\\scan.exe"}},
        {"\"C:\\Program Files\\Scan\\scan.exe", true, {"C:\\Program Files\\Scan\\scan.exe"}},
        {"\"\"", true, {""}},
        {"C:\\scan.exe", false, {"C:\\scan.exe"}},
        {"C:\\Program Files\\Scan\\scan.exe /b", false,
         {"C:\\Program", "C:\\Program Files\\Scan\\scan.exe", "C:\\Program Files\\Scan\\scan.exe /b"}},
        {"Desk", false, {"Desk"}},
        {"a  b\tc", false, {"a", "a  b", "a  b\tc"}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        kvbreg::ProgramNames names = kvbreg::ProgramNamesOf(c.line);
        EXPECT_EQ(names.quoted, c.quoted);
        EXPECT_EQ(names.candidates, c.names);
    }
    // A drive colon, a backslash or a forward slash is enough to count as a folder; a bare file
    // name is not.
    EXPECT_TRUE(kvbreg::NamesAFolder("C:scan.exe"));
    EXPECT_TRUE(kvbreg::NamesAFolder("apps\\scan.exe"));
    EXPECT_TRUE(kvbreg::NamesAFolder("apps/scan.exe"));
    EXPECT_FALSE(kvbreg::NamesAFolder("scan.exe"));
}

} // namespace
