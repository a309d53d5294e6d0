// SPDX-License-Identifier: MIT
// The default application: kept within the records, and moved to the maker's scanning
// application when that is installed.
#include "regdb/registry.h"
#include "registration/records.h"
#include "support/files.h"
#include "support/same_db.h"
#include <gtest/gtest.h>

using namespace kt;

namespace {

// Checks the DefaultApp word through two operations: the check that brings it back within the
// records, and the designation that follows an install. Each case writes a whole file, runs one
// operation, and compares the result with the same bytes after WithDefault has set that single
// word, so a change anywhere else fails too. WithDefault takes its file by value, which leaves the
// caller's copy as it was.
Bytes WithDefault(Bytes file, int16_t defaultApp)
{
    PutWord(file, kOffDefault, static_cast<uint16_t>(defaultApp));
    return file;
}

TEST(CheckDefaultApplication, KeepsTheDefaultWithinTheRecords)
{
    const std::vector<RecordImage> three = {{"Alpha", "a.exe"}, {"Beta", "b.exe"}, {"Gamma", "c.exe"}};
    // With three records the valid indexes are 0 to 2, so 3 and 7 become 0, and so does -1. But -2
    // is left alone. Without records every value ends as -1.
    struct Case { std::vector<RecordImage> records; int16_t before, after; } cases[] = {
        {three, -1, 0}, {three, 2, 2}, {three, 3, 0}, {three, 7, 0}, {three, -2, -2},
        {{}, -1, -1}, {{}, 0, -1}, {{}, 5, -1}, {{}, -2, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.records.size()) + " records, DefaultApp " + std::to_string(c.before));
        PrefsImage prefs = UnusualPrefs();
        prefs.defaultApp = c.before;
        Bytes before = MakeDb(prefs, c.records);
        WriteDb(before);
        EXPECT_EQ(CheckDefaultInSession(), c.after);
        EXPECT_TRUE(SameDb(ReadDb(), WithDefault(before, c.after)));
    }
}

TEST(SetZelkorDefault, DesignatesTheLastRecordOfExactlyThatName)
{
    struct Case {
        const char* name;
        std::vector<RecordImage> records;
        const char* installed;
        int16_t after;
    } cases[] = {
        {"the product", Named({"Alpha", "Zelkor Quorvane", "Beta"}), "Zelkor Quorvane", 1},
        {"the professional product", Named({"Zelkor Quorvane", "Zelkor Quorvane Pro"}), "Zelkor Quorvane Pro", 1},
        {"the last of two wins", Named({"Zelkor Quorvane", "Alpha", "Zelkor Quorvane"}), "Zelkor Quorvane", 2},
        {"stored in other letter case", Named({"Alpha", "zelkor quorvane"}), "Zelkor Quorvane", 5},
        {"the other product's record", Named({"Alpha", "Zelkor Quorvane"}), "Zelkor Quorvane Pro", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PrefsImage prefs = UnusualPrefs();
        // 5 is past the end of every list here, so an after of 5 means that nothing was
        // designated, and also that this call does not bring the default within the records.
        prefs.defaultApp = 5;
        Bytes before = MakeDb(prefs, c.records);
        WriteDb(before);
        SetZelkorDefaultInSession(c.installed);
        EXPECT_TRUE(SameDb(ReadDb(), WithDefault(before, c.after)));
    }
}

TEST(SetZelkorDefault, OtherNamesLeaveTheFileAsItWas)
{
    // The file does hold a record of the product's name, so a looser match on the installed name
    // would find something to designate.
    Bytes before = MakeDb(UnusualPrefs(), Named({"Zelkor Quorvane", "Scan Desk"}));
    for (const char* name : {"Scan Desk", "zelkor quorvane", "Zelkor Quorvane ", "Zelkor", ""}) {
        SCOPED_TRACE(name);
        WriteDb(before);
        SetZelkorDefaultInSession(name);
        EXPECT_TRUE(SameDb(ReadDb(), before));
    }
}

TEST(SetZelkorDefault, OnlyTheFirst32768RecordsCanBeDesignated)
{
    // DefaultApp is a signed 16-bit word, so 32767 is the largest index it can hold; 32768 would
    // read back as -32768. The list therefore has one record beyond that reach.
    std::vector<RecordImage> records(32769, RecordImage{"Other", "o.exe"});
    records[32768].name = "Zelkor Quorvane";
    struct Case { const char* name; bool alsoAt32767; int16_t after; } cases[] = {
        {"only at index 32768", false, -1},
        {"at 32767 and at 32768", true, 32767},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set in both cases because they share the list. In the second, the match at 32768 comes
        // later but must not displace the one at 32767, although otherwise the last match wins.
        records[32767].name = c.alsoAt32767 ? "Zelkor Quorvane" : "Other";
        Bytes before = MakeDb(PrefsImage{}, records);
        WriteDb(before);
        SetZelkorDefaultInSession("Zelkor Quorvane");
        EXPECT_TRUE(SameDb(ReadDb(), WithDefault(before, c.after)));
    }
}

} // namespace
