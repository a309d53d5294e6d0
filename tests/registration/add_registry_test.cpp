// SPDX-License-Identifier: MIT
// Adding a record, or updating the records of its name, against files written byte by byte.
#include "regdb/registry.h"
#include "registration/records.h"
#include "support/files.h"
#include "support/same_db.h"
#include <gtest/gtest.h>
#include <cstring>

using namespace kt;

namespace {

TEST(AddRegistry, AppendsANewNameAndSetsFirstTimeFlagByTheName)
{
    struct Case { const char* name; uint16_t firstTime; } cases[] = {
        {"Scan Desk", 1},
        {"Zelkor Quorvane", 0},
        {"Zelkor Quorvane Pro", 1},
        {"Kestrix Copier", 0},   // the family name inside
        {"KESTRIX Copier", 1},   // in other letter case it is not
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PrefsImage prefs = UnusualPrefs();
        prefs.firstTimeFlag = c.firstTime ? 0 : 1;
        const RecordImage other = {"Other", "C:\\Other\\other.exe", 0x10, 0, 0};
        WriteDb(MakeDb(prefs, {other}));

        kvb::RegistryRecord record = CallerRecord(c.name, "C:\\Apps\\app.exe", 0x20, 0);
        EXPECT_TRUE(AddInSession(record));
        EXPECT_EQ(record.NewFlag, 1u) << "the caller's record says it was appended";
        prefs.firstTimeFlag = c.firstTime;
        EXPECT_TRUE(SameDb(ReadDb(), MakeDb(prefs, {other, {c.name, "C:\\Apps\\app.exe", 0x20, 0, 1}})));
    }
}

TEST(AddRegistry, UpdatesEveryRecordOfTheNameInAnyLetterCase)
{
    // Records are read a window of 1,024 at a time, the first with the 280 bytes in front:
    // the longer file has records of the name in the first window, at the edge between two
    // and in the last, after others written back.
    struct Case { const char* name; size_t records; std::vector<size_t> named; } cases[] = {
        {"four records", 4, {1, 3}},
        {"records in three windows", 2500, {1, 1023, 1024, 1100, 2499}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PrefsImage prefs = UnusualPrefs();
        prefs.firstTimeFlag = 1;
        std::vector<RecordImage> records;
        for (size_t i = 0; i < c.records; ++i)
            records.push_back({"App " + std::to_string(i), "C:\\app" + std::to_string(i) + ".exe",
                               static_cast<uint32_t>(i), 0, 1});
        for (size_t n = 0; n < c.named.size(); ++n)
            records[c.named[n]].name = n % 2 ? "PHOTO TOOL" : "photo tool";
        Bytes before = MakeDb(prefs, records);
        WriteDb(before);

        kvb::RegistryRecord record = CallerRecord("Photo Tool", "C:\\pt.exe", 0x1234, 0, 7);
        EXPECT_TRUE(AddInSession(record));
        EXPECT_EQ(record.NewFlag, 0u);

        // Each stored record keeps its own name and the bytes after the new path's NUL;
        // count, Preferences and the other records stay as they were.
        Bytes expected = before;
        for (size_t index : c.named) {
            size_t at = kHeader + kRecord * index;
            std::memcpy(&expected[at + kRecPath], "C:\\pt.exe", 10);
            const uint32_t dwords[] = {0x1234, 7, 0};   // AppWnd, Reserved, NewFlag
            std::memcpy(&expected[at + kRecWnd], dwords, sizeof dwords);
        }
        EXPECT_TRUE(SameDb(ReadDb(), expected));
        std::vector<std::string> names;
        for (const auto& r : records)
            names.push_back(r.name);
        EXPECT_EQ(Names(ReadDb()), names);
    }
}

TEST(AddRegistry, AFullCountTakesUpdatesButNoNewRecord)
{
    // The count promises more records than the file holds; the ones missing read as empty.
    struct Case { const char* name; int count; const char* add; bool stored; } cases[] = {
        {"new, count at its largest", 65535, "Beta", false},
        {"update, count at its largest", 65535, "ALPHA", true},
        {"new, one below the largest", 65534, "Beta", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes before = MakeDb(UnusualPrefs(), {{"Alpha", "C:\\a.exe"}}, c.count);
        WriteDb(before);
        kvb::RegistryRecord record = CallerRecord(c.add, "C:\\new.exe", 0, 1);
        EXPECT_EQ(AddInSession(record), c.stored ? TRUE : FALSE);
        Bytes after = ReadDb();
        if (!c.stored) {
            EXPECT_TRUE(SameDb(after, before));
        } else if (c.count == 65535) {
            EXPECT_TRUE(SameDb(after, MakeDb(UnusualPrefs(), {{"Alpha", "C:\\new.exe", 0, 0, 1}}, 65535)));
        } else {
            // Appended after the records the count promised; those the file lacked read as zero.
            std::vector<RecordImage> records(65535);
            records[0] = {"Alpha", "C:\\a.exe"};
            records[65534] = {"Beta", "C:\\new.exe", 0, 0, 1};
            PrefsImage prefs = UnusualPrefs();
            prefs.firstTimeFlag = 1;
            EXPECT_TRUE(SameDb(after, MakeDb(prefs, records)));
        }
    }
}

} // namespace
