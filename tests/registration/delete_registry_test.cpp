// Removing the records of a name, against files written byte by byte.
#include "regdb/registry.h"
#include "registration/records.h"
#include "support/files.h"
#include "support/same_db.h"
#include <gtest/gtest.h>

using namespace kt;

namespace {

// A file whose records carry bytes after their text's NUL, which a removal keeps.
Bytes FiveRecords(const PrefsImage& prefs)
{
    Bytes file = MakeDb(prefs, {{"Alpha", "C:\\a.exe", 1, 0, 1},
                                {"Photo Tool", "C:\\pt.exe", 2, 0, 0},
                                {"Beta", "C:\\b.exe", 3, 0, 1},
                                {"PHOTO TOOL", "D:\\pt.exe", 4, 0, 1},
                                {"Gamma", "C:\\g.exe", 5, 0, 0}});
    for (size_t i = 0; i < 5; ++i) {
        file[kHeader + kRecord * i + kRecName + 100] = static_cast<uint8_t>(0xA0 + i);
        file[kHeader + kRecord * i + kRecPath + 200] = static_cast<uint8_t>(0xB0 + i);
    }
    return file;
}

// What a removal leaves: the kept records as they were, in order, after the header
// with its count, FirstTimeFlag and DefaultApp set.
Bytes AfterRemoval(const Bytes& before, const std::vector<size_t>& kept, uint16_t firstTime, int16_t defaultApp)
{
    std::vector<Bytes> records;
    for (size_t i : kept)
        records.push_back(RecordAt(before, i));
    Bytes file = WithRecords(before, records);
    PutWord(file, kOffCount, static_cast<uint16_t>(kept.size()));
    PutWord(file, kOffFirstTime, firstTime);
    PutWord(file, kOffDefault, static_cast<uint16_t>(defaultApp));
    return file;
}

TEST(DeleteRegistry, RemovesEveryRecordOfTheNameAndKeepsTheRestAsTheyWere)
{
    PrefsImage prefs = UnusualPrefs();
    prefs.defaultApp = 4;
    Bytes before = FiveRecords(prefs);
    WriteDb(before);
    EXPECT_TRUE(DeleteUnderLock("photo tool"));
    EXPECT_TRUE(SameDb(ReadDb(), AfterRemoval(before, {0, 2, 4}, 1, 4)));
    EXPECT_FALSE(FileExists(AsidePath()));
}

TEST(DeleteRegistry, ANameNoRecordHasLeavesTheFileAsItWas)
{
    Bytes before = FiveRecords(UnusualPrefs());
    for (const char* name : {"Delta", "Photo", "Photo Tool ", ""}) {
        SCOPED_TRACE(name);
        WriteDb(before);
        EXPECT_TRUE(DeleteUnderLock(name));
        EXPECT_TRUE(SameDb(ReadDb(), before));
    }
}

TEST(DeleteRegistry, DefaultAppIsClearedOnlyWhenItsOwnRecordGoes)
{
    struct Case {
        const char* name;
        std::vector<RecordImage> records;
        int16_t defaultApp;
        const char* remove;
        std::vector<size_t> kept;
        int16_t defaultAfter, afterCheck;   // after the removal, and after the next check
    } cases[] = {
        {"the default goes", Named({"Alpha", "Beta", "Gamma"}), 1, "Beta", {0, 2}, -1, 0},
        {"one in front goes: not shifted, past the end", Named({"Alpha", "Beta", "Gamma"}), 2, "Alpha", {1, 2}, 2, 0},
        {"one in front goes: now the next record", Named({"Alpha", "Beta", "Gamma"}), 1, "Alpha", {1, 2}, 1, 1},
        {"the last record goes", Named({"Alpha"}), 0, "ALPHA", {}, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PrefsImage prefs = UnusualPrefs();
        prefs.defaultApp = c.defaultApp;
        Bytes before = MakeDb(prefs, c.records);
        WriteDb(before);
        EXPECT_TRUE(DeleteUnderLock(c.remove));
        Bytes after = AfterRemoval(before, c.kept, 1, c.defaultAfter);
        EXPECT_TRUE(SameDb(ReadDb(), after));
        EXPECT_EQ(CheckDefaultInSession(), c.afterCheck);
        PutWord(after, kOffDefault, static_cast<uint16_t>(c.afterCheck));
        EXPECT_TRUE(SameDb(ReadDb(), after));
    }
}

// The new file is built beside the old one and moved over it. When it cannot be moved,
// because the file is held open elsewhere, the file is rewritten where it is.
TEST(DeleteRegistry, TheSameResultWhateverSurroundsTheFile)
{
    struct Case { const char* name; bool staleAside; bool heldOpen; } cases[] = {
        {"a file left aside by a process that died", true, false},
        {"the file held open by a reader", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes before = FiveRecords(UnusualPrefs());
        WriteDb(before);
        if (c.staleAside)
            WriteFileBytes(AsidePath(), Bytes(1000, 0xEE));
        HANDLE reader = INVALID_HANDLE_VALUE;
        if (c.heldOpen) {
            // As the library's own readers open it: sharing reading and writing, not deletion.
            reader = CreateFileA(RegDbPath().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(reader, INVALID_HANDLE_VALUE);
        }
        EXPECT_TRUE(DeleteUnderLock("Beta"));
        Bytes expected = AfterRemoval(before, {0, 1, 3, 4}, 1, -1);
        EXPECT_TRUE(SameDb(ReadDb(), expected));
        if (c.heldOpen) {
            Bytes seen(expected.size() + 1);
            DWORD got = 0;
            SetFilePointer(reader, 0, nullptr, FILE_BEGIN);
            ReadFile(reader, seen.data(), static_cast<DWORD>(seen.size()), &got, nullptr);
            seen.resize(got);
            EXPECT_TRUE(SameDb(seen, expected)) << "the reader's file is the one rewritten";
            CloseHandle(reader);
        }
        EXPECT_FALSE(FileExists(AsidePath()));
    }
}

} // namespace
