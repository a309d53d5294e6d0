// SPDX-License-Identifier: MIT
// The command line registered for an application, at the edge of its 260-byte buffer.
#include "sti/sti_register.h"
#include <gtest/gtest.h>
#include <string>

namespace {

// Every case runs on the same 36-character result, so 37 bytes is the smallest size that can
// succeed. The three sizes tried are 37, 36 and 0.
TEST(EnrolCommandLine, FitsWholeOrNotAtAll)
{
    const std::string name = "Scan Desk", path = "C:\\Apps\\Scan\\scan.exe";
    const std::string want = "C:\\Apps\\Scan\\kvbenrol.exe Scan Desk#";
    struct Case { const char* name; size_t size; bool fits; } cases[] = {
        {"room for the text and its NUL", want.size() + 1, true},
        {"one byte short", want.size(), false},
        {"no room at all", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The string is eight bytes longer than the text and filled with '?', so a write past the
        // stated size changes a byte that can be checked.
        std::string out(want.size() + 8, '?');
        EXPECT_EQ(kvb::BuildEnrolCommandLine(name.c_str(), path.c_str(), &out[0], c.size), c.fits);
        if (c.fits) {
            // The comparison takes in the NUL, so text without its terminator fails too.
            EXPECT_EQ(out.substr(0, want.size() + 1), want + '\0');
        } else if (c.size > 0) {
            EXPECT_EQ(out[0], '\0') << "nothing shortened is left behind";
        }
        // With size 0 this covers the whole string: not even a terminator may be written.
        EXPECT_EQ(out.substr(c.size), std::string(out.size() - c.size, '?')) << "nothing past the buffer";
    }
}

TEST(EnrolCommandLine, EmptyPiecesStayEmpty)
{
    // The directory part ends before the last backslash and a new backslash is always added, so an
    // empty path yields a leading one.
    struct Case { const char* name; const char* path; const char* want; } cases[] = {
        {"", "C:\\Apps\\scan.exe", "C:\\Apps\\kvbenrol.exe #"},
        {"Scan Desk", "", "\\kvbenrol.exe Scan Desk#"},
        {"Scan Desk", "C:\\Apps\\", "C:\\Apps\\kvbenrol.exe Scan Desk#"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " | " + c.path);
        char out[MAX_PATH];
        ASSERT_TRUE(kvb::BuildEnrolCommandLine(c.name, c.path, out, sizeof out));
        EXPECT_STREQ(out, c.want);
    }
}

// Only the part inside the quotes is searched for the last backslash. The one in "/in C:\Data"
// must not count, and the arguments are dropped.
TEST(EnrolCommandLine, AQuotedProgramPathStaysQuoted)
{
    struct Case { const char* path; const char* want; } cases[] = {
        {"\"C:\\Program Files\\Scan\\scan.exe\" /in C:\\Data", "\"C:\\Program Files\\Scan\\kvbenrol.exe\" Scan Desk#"},
        {"\"scan.exe\" /in C:\\Data", "\"\\kvbenrol.exe\" Scan Desk#"},
        {"\"C:\\Apps\\scan.exe", "\"C:\\Apps\\kvbenrol.exe\" Scan Desk#"},   // the quote never closes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        char out[MAX_PATH];
        ASSERT_TRUE(kvb::BuildEnrolCommandLine("Scan Desk", c.path, out, sizeof out));
        EXPECT_STREQ(out, c.want);
        // The opening quote counts: one byte less than the text and its NUL is refused.
        size_t need = std::string(c.want).size() + 1;
        // The same buffer is reused with the exact size, then with one byte less.
        EXPECT_TRUE(kvb::BuildEnrolCommandLine("Scan Desk", c.path, out, need));
        EXPECT_FALSE(kvb::BuildEnrolCommandLine("Scan Desk", c.path, out, need - 1));
    }
}

} // namespace
