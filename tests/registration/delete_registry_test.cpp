// SPDX-License-Identifier: MIT
// Removing the records of a name, against files written byte by byte.
#include "regdb/registry.h"
#include "registration/records.h"
#include "support/files.h"
#include "support/processes.h"
#include "support/same_db.h"
#include "support/test_main.h"
#include <gtest/gtest.h>

using namespace kt;

KT_CHILD(runawhile)
{
    (void)argc;
    (void)argv;
    Sleep(60000);
    return 0;
}

KT_CHILD(endnow)
{
    (void)argc;
    (void)argv;
    return 0;
}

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

// The id of a process that has ended: its asides are stale.
DWORD EndedProcessId()
{
    Process child = StartSelf("endnow");
    DWORD pid = child.pid();
    EXPECT_EQ(child.Wait(20000), 0u) << "the child did not end";
    return pid;
}

// The new file is built beside the old one and moved over it. When it cannot be moved,
// because a reader that does not share deletion holds the file, the file is rewritten
// where it is. Either way the file is the same, with its attributes, and what a killed
// call left beside it is gone; only an aside of a process that still runs stays, as it was.
TEST(DeleteRegistry, TheSameResultWhateverSurroundsTheFile)
{
    enum class Left { Nothing, EndedAside, RunningAside, OwnAside };
    struct Case { const char* name; Left left; bool heldOpen; } cases[] = {
        {"nothing", Left::Nothing, false},
        {"an aside of a process that died", Left::EndedAside, false},
        {"an aside of a process that runs", Left::RunningAside, false},
        {"an aside of this process, whose delete was refused", Left::OwnAside, false},
        {"the file held open by a reader that does not share deletion", Left::Nothing, true},
    };
    const Bytes junk(1000, 0xEE);
    const std::string endedAside = AsidePath(EndedProcessId(), 0x00000123);
    // Another process that runs through the cases, with a number its calls never use. This
    // process's own asides are its leftovers: it builds them only under the lock it holds.
    Process running = StartSelf("runawhile");
    const std::string runningAside = AsidePath(running.pid(), 0x7F000001);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(DeleteFilesBesideDb());
        SetFileAttributesA(RegDbPath().c_str(), FILE_ATTRIBUTE_NORMAL);
        Bytes before = FiveRecords(UnusualPrefs());
        WriteDb(before);
        ASSERT_TRUE(SetFileAttributesA(RegDbPath().c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
        if (c.left == Left::EndedAside)
            WriteFileBytes(endedAside, junk);
        if (c.left == Left::RunningAside)
            WriteFileBytes(runningAside, junk);
        if (c.left == Left::OwnAside)
            WriteFileBytes(AsidePath(GetCurrentProcessId(), 0x7F000001), junk);
        HANDLE reader = INVALID_HANDLE_VALUE;
        if (c.heldOpen) {
            // As an earlier version of the library, or another program, opens it.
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
        if (c.left == Left::RunningAside) {
            EXPECT_EQ(FilesBesideDb(), std::vector<std::string>{runningAside});
            EXPECT_EQ(ReadFileBytes(runningAside), junk) << "another process's aside";
            DeleteIfPresent(runningAside);
        }
        EXPECT_EQ(WhatIsLeftBesideDb(), "");
        EXPECT_EQ(GetFileAttributesA(RegDbPath().c_str()) & kKeptAttributes,
                  static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
        SetFileAttributesA(RegDbPath().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    running.Kill();
}

// Each removal builds a new file and moves it over the old one: once it returns, nothing
// lies beside the file, so no file holds a record it removed.
TEST(DeleteRegistry, EachRemovalLeavesNothingBesideTheFile)
{
    ASSERT_TRUE(DeleteFilesBesideDb());
    Bytes before = FiveRecords(UnusualPrefs());
    WriteDb(before);
    EXPECT_TRUE(DeleteUnderLock("Beta"));
    const Bytes once = AfterRemoval(before, {0, 1, 3, 4}, 1, -1);
    EXPECT_TRUE(SameDb(ReadDb(), once));
    EXPECT_EQ(WhatIsLeftBesideDb(), "");
    EXPECT_TRUE(DeleteUnderLock("Alpha"));
    EXPECT_TRUE(SameDb(ReadDb(), AfterRemoval(once, {1, 2, 3}, 1, -1)));
    EXPECT_EQ(WhatIsLeftBesideDb(), "");
}

} // namespace
