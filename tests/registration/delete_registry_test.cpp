// Removing the records of a name, against files written byte by byte.
#include "regdb/registry.h"
#include "registration/records.h"
#include "support/files.h"
#include "support/same_db.h"
#include <gtest/gtest.h>

using namespace kt;

namespace {

// The attributes a file keeps through a removal.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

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
    EXPECT_EQ(WhatIsLeftBesideDb(), "");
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
    enum class Left { Nothing, JunkSpare, SecondName, JunkSecondName, SpareAndSecondName, SecondNameAndSpare };
    struct Case { const char* name; Left left; bool heldOpen; } cases[] = {
        {"a file left aside by a process that died", Left::JunkSpare, false},
        {"a second name of the file left by a process that died", Left::SecondName, false},
        {"an old file left under the second name", Left::JunkSecondName, false},
        {"a spare, and a second name of the file beside it", Left::SpareAndSecondName, false},
        {"a second name of the file where the spare was", Left::SecondNameAndSpare, false},
        {"the file held open by a reader", Left::Nothing, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteSideFiles();
        SetFileAttributesA(RegDbPath().c_str(), FILE_ATTRIBUTE_NORMAL);
        Bytes before = FiveRecords(UnusualPrefs());
        WriteDb(before);
        // The file's attributes are its own under every name: dropping a second name must
        // not take them.
        ASSERT_TRUE(SetFileAttributesA(RegDbPath().c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
        if (c.left == Left::JunkSpare)
            WriteFileBytes(SparePath(), Bytes(1000, 0xEE));
        if (c.left == Left::SecondName) {
            ASSERT_TRUE(CreateHardLinkA(KeptPath().c_str(), RegDbPath().c_str(), nullptr));
        }
        if (c.left == Left::JunkSecondName)
            WriteFileBytes(KeptPath(), Bytes(1000, 0xEE));
        // A removal killed between the second name and the replace, with the spare under
        // either of the two names.
        if (c.left == Left::SpareAndSecondName) {
            WriteFileBytes(SparePath(), Bytes(1000, 0xEE));
            ASSERT_TRUE(CreateHardLinkA(KeptPath().c_str(), RegDbPath().c_str(), nullptr));
        }
        if (c.left == Left::SecondNameAndSpare) {
            ASSERT_TRUE(CreateHardLinkA(SparePath().c_str(), RegDbPath().c_str(), nullptr));
            WriteFileBytes(KeptPath(), Bytes(1000, 0xEE));
        }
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
            EXPECT_EQ(SpareNow(), "") << "a replace that did not happen keeps no spare";
        }
        EXPECT_EQ(WhatIsLeftBesideDb(c.heldOpen), "");
        EXPECT_EQ(GetFileAttributesA(RegDbPath().c_str()) & kKeptAttributes,
                  static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
        SetFileAttributesA(RegDbPath().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

// Each removal builds into the spare the last one kept, which is the file it replaced,
// and never into a file that has another name as well. (A database with another name
// is rewritten where it is, so that every name shows the removal.)
TEST(DeleteRegistry, TheReplacedFileIsTheNextSpare)
{
    const std::string otherFile = WindowsDir() + "\\kvbt_other_file.dat";
    struct Case { const char* name; bool spareLinked; } cases[] = {
        {"the spare is the file before the last removal", false},
        {"a spare that is another file's name too is not written", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteSideFiles();
        DeleteIfPresent(otherFile);
        Bytes before = FiveRecords(UnusualPrefs());
        WriteDb(before);
        const Bytes other(1000, 0xEE);
        if (c.spareLinked) {
            WriteFileBytes(otherFile, other);
            ASSERT_TRUE(CreateHardLinkA(SparePath().c_str(), otherFile.c_str(), nullptr));
        }
        EXPECT_TRUE(DeleteUnderLock("Beta"));
        const Bytes once = AfterRemoval(before, {0, 1, 3, 4}, 1, -1);
        EXPECT_TRUE(SameDb(ReadDb(), once));
        EXPECT_TRUE(SameDb(ReadFileBytes(SpareNow()), before)) << "the spare is the replaced file";
        EXPECT_EQ(WhatIsLeftBesideDb(), "");
        EXPECT_TRUE(DeleteUnderLock("Alpha"));
        EXPECT_TRUE(SameDb(ReadDb(), AfterRemoval(once, {1, 2, 3}, 1, -1)));
        EXPECT_TRUE(SameDb(ReadFileBytes(SpareNow()), once));
        EXPECT_EQ(WhatIsLeftBesideDb(), "");
        if (c.spareLinked) {
            EXPECT_TRUE(SameDb(ReadFileBytes(otherFile), other)) << "the other file";
        }
        DeleteIfPresent(otherFile);
    }
}

} // namespace
