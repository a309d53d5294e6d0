// SPDX-License-Identifier: MIT
// Field comparisons: bounded by the field, and the same answers as the platform's own.
#include "regdb/fieldtext.h"
#include "regdb/layout.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>

using kvb::LetterCase;
using kvb::TextMatcher;

namespace {

bool PlatformSays(const std::string& a, const std::string& b, LetterCase letterCase)
{
    return (letterCase == LetterCase::Ignored ? lstrcmpiA(a.c_str(), b.c_str()) : lstrcmpA(a.c_str(), b.c_str())) == 0;
}

bool MatcherSays(const std::string& field, const std::string& text, LetterCase letterCase)
{
    char buffer[kvb::kAppNameSize] = {};
    lstrcpynA(buffer, field.c_str(), sizeof buffer);
    return TextMatcher(text.c_str(), letterCase).Matches(buffer, sizeof buffer);
}

// The quick paths for printable ASCII must agree with lstrcmpA and lstrcmpiA on the
// running platform, for every pair of characters and around the characters the
// platform's comparison treats specially; after a short prefix that differs in letter
// case, and after one of whole words of the same bytes, which are passed over at once.
TEST(TextMatcher, AgreesWithThePlatformComparison)
{
    const char* prefixes[][2] = {{"Ab", "aB"}, {"Scan", "Scan"}, {"App0", "APP0"}};
    for (const auto& prefix : prefixes) {
        for (LetterCase letterCase : {LetterCase::Ignored, LetterCase::Matters}) {
            for (int a = 1; a < 256; ++a) {
                for (int b = 1; b < 256; ++b) {
                    std::string x = prefix[0] + std::string(1, static_cast<char>(a)) + "c1";
                    std::string y = (letterCase == LetterCase::Ignored ? prefix[1] : prefix[0]) +
                                    std::string(1, static_cast<char>(b)) + "c1";
                    ASSERT_EQ(MatcherSays(x, y, letterCase), PlatformSays(x, y, letterCase))
                        << x << " and " << y << ": characters " << a << " and " << b
                        << (letterCase == LetterCase::Ignored ? " ignoring case" : "");
                }
            }
        }
    }
    const char* cases[][2] = {
        {"co-op", "coop"}, {"it's", "its"}, {"Scan Desk", "ScanDesk"}, {"Scan\x01" "Desk", "ScanDesk"},
        {"Scan Desk\x01", "Scan Desk"}, {"scan desk", "SCAN DESK"}, {"A1", "a1 "}, {"", ""}, {"x", ""},
        {"Photo\xAD" "Tool", "PhotoTool"}, {"\xE9t\xE9", "\xC9T\xC9"}, {"App00001", "App00002"},
        {"App00001", "app00001"}, {"App0000", "App00001"}, {"Scanner", "Scan"}, {"Scan\x01" "ner", "Scanner"},
        // A difference in printable bytes before a byte that is not printable, which the
        // platform may ignore: the difference still settles it.
        {"co-\x01" "op", "coop"}, {"co-op\x01", "coop"}, {"a-b\x01", "ab-"}, {"it's\xAD", "its"},
        {"a'b\xAD", "ab'"}, {"Scan Desk\x01", "ScanDesk"}, {"co-\xE6", "coae"}, {"s-\xDF", "sss"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c[0]) + " / " + c[1]);
        for (LetterCase letterCase : {LetterCase::Ignored, LetterCase::Matters}) {
            EXPECT_EQ(MatcherSays(c[0], c[1], letterCase), PlatformSays(c[0], c[1], letterCase));
            EXPECT_EQ(MatcherSays(c[1], c[0], letterCase), PlatformSays(c[1], c[0], letterCase));
        }
    }
}

TEST(TextMatcher, AFieldWithoutItsNulEndsAtTheFieldsEnd)
{
    char field[8];
    std::memset(field, 'a', sizeof field);
    EXPECT_TRUE(TextMatcher("AAAAAAAA", LetterCase::Ignored).Matches(field, sizeof field));
    EXPECT_FALSE(TextMatcher("AAAAAAAAA", LetterCase::Ignored).Matches(field, sizeof field));
    EXPECT_TRUE(kvb::FieldEqualsUpperCase(field, sizeof field, "AAAAAAAA", 8));
    EXPECT_FALSE(kvb::FieldEqualsUpperCase(field, sizeof field, "AAAAAAA", 7));
    EXPECT_FALSE(kvb::FieldEqualsUpperCase(field, sizeof field, "AAAAAAAAA", 9));
}

// Four bytes are compared at a time: a to z, and nothing else, fold, in every place of a
// group of four and after the last whole group, whatever bytes stand around them.
TEST(FieldEqualsUpperCase, FoldsAToZAloneInEveryPlace)
{
    const char field[] = "aB1-xY.";
    const char text[] = "Ab1-Xy.";
    for (size_t at = 0; at < 7; ++at) {
        for (int a = 0; a < 256; ++a) {
            for (int b = 0; b < 256; ++b) {
                char f[8], t[8];
                std::memcpy(f, field, sizeof f);
                std::memcpy(t, text, sizeof t);
                f[at] = static_cast<char>(a);
                t[at] = static_cast<char>(b);
                bool same = kvb::FoldAscii(f[at]) == kvb::FoldAscii(t[at]);
                ASSERT_EQ(kvb::FieldEqualsUpperCase(f, sizeof f, t, 7), same)
                    << "bytes " << a << " and " << b << " at " << at;
            }
        }
    }
}

} // namespace
