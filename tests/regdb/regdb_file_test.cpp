// SPDX-License-Identifier: MIT
// The file operations on "AUTOLNCH.REG", against files written byte by byte.
#include "regdb/regfile.h"
#include "regdb/regpath.h"
#include "support/caller_record.h"
#include "support/files.h"
#include "support/processes.h"
#include "support/same_db.h"
#include "support/test_main.h"
#include <gtest/gtest.h>
#include <cstring>

using namespace kt;

namespace {

// Checks how the file's path is built, then how its count, Preferences and records are created,
// read and written. The path tests call BuildRegPath directly, and race its first use in child
// processes. In most file tests the bytes are put down with WriteDb or the file is removed, the
// library works through a short-lived OpenDb, and ReadDb then compares the raw bytes. OpenDb must
// be gone before the bytes are compared, so it is a temporary or sits in its own block.
TEST(RegPath, JoinsTheWindowsDirectoryAndTheName)
{
    struct Case { const char* dir; const char* want; } cases[] = {
        {"C:\\WINDOWS", "C:\\WINDOWS\\AUTOLNCH.REG"},
        {"C:\\", "C:\\AUTOLNCH.REG"},
        {"", "\\AUTOLNCH.REG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dir);
        char out[MAX_PATH];
        ASSERT_TRUE(kvb::BuildRegPath(c.dir, out, sizeof out));
        EXPECT_STREQ(out, c.want);
    }
}

TEST(RegPath, NeverTruncatesAPathThatDoesNotFit)
{
    // 246 characters + "\" + "AUTOLNCH.REG" + NUL is exactly 260 bytes.
    std::string fits(246, 'd'), tooLong(247, 'd');
    char out[MAX_PATH];
    EXPECT_TRUE(kvb::BuildRegPath(fits.c_str(), out, sizeof out));
    // 246 characters, one backslash and the 12 of the name make 259, which with the NUL fills all
    // 260 bytes.
    EXPECT_EQ(std::strlen(out), 259u);
    EXPECT_FALSE(kvb::BuildRegPath(tooLong.c_str(), out, sizeof out));
    // The buffer still held the path of the call before, so an empty string shows that a refusal
    // clears it.
    EXPECT_STREQ(out, "");
    std::string withSlash(246, 'd');
    withSlash += '\\';   // 247 + 12 + NUL = 260: fits without another backslash
    EXPECT_TRUE(kvb::BuildRegPath(withSlash.c_str(), out, sizeof out));
}

namespace {

constexpr int kPathThreads = 16;
constexpr int kPathLooks = 20000;

// Shared by all the threads of one child. The fields go and wanted are set before any thread
// starts and only read afterwards; wrong is changed only by interlocked increments.
struct PathRace {
    HANDLE go;
    std::string wanted;
    volatile LONG wrong = 0;
};

DWORD WINAPI UseThePath(LPVOID arg)
{
    auto* race = static_cast<PathRace*>(arg);
    WaitForSingleObject(race->go, 10000);
    for (int i = 0; i < kPathLooks; ++i) {
        const char* path = kvb::RegPath();
        // The null test must come first, because comparing a std::string with a null pointer is
        // undefined. The comparison is by content, so a half-written path counts as wrong.
        if (!path || race->wanted != path)
            InterlockedIncrement(&race->wrong);
    }
    return 0;
}

} // namespace

// A fresh process whose threads all make their first use at once; ends with the number
// of looks that found the path missing or not yet whole.
KT_CHILD(firstpath)
{
    (void)argc; (void)argv;
    PathRace race;
    // Manual reset, so that one SetEvent releases all 16 threads; an auto-reset event would let
    // only one through.
    race.go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    race.wanted = RegDbPath();
    HANDLE threads[kPathThreads];
    for (HANDLE& t : threads)
        t = CreateThread(nullptr, 0, UseThePath, &race, 0, nullptr);
    // Gives the threads time to reach their wait, so that they start together rather than in the
    // order they were created.
    Sleep(50);
    SetEvent(race.go);
    // The threads use race, which lives on this stack, so they are waited for before the function
    // returns.
    WaitForMultipleObjects(kPathThreads, threads, TRUE, 20000);
    // Up to 16 * 20000 = 320000 looks can go wrong; the cap keeps the exit code small while any
    // failure stays nonzero.
    return race.wrong > 100 ? 100 : static_cast<int>(race.wrong);
}

// Threads of one process using the file for the first time at the same moment each see
// the whole path: it is built aside and published whole.
TEST(RegPath, ThreadsOfAFirstUseSeeTheWholePath)
{
    // A process has only one first use, so every attempt at the race needs a new child.
    for (int run = 0; run < 40; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        EXPECT_EQ(RunSelf("firstpath"), 0u) << "looks found the path missing or half-built";
    }
}

enum class Access { Read, ReadWrite };

// One open of the file, as the library's calls make it: a write under the lock.
struct OpenDb {
    explicit OpenDb(Access access = Access::ReadWrite)
        : lock(kvb::Deadline(kvb::kSetupCallBoundMs)),
          file(access == Access::Read ? kvb::OpenRegDBToRead(lock.deadline()) : kvb::OpenRegDBToWrite(lock)) {}
    HANDLE get() const { return file.get(); }
    // Must stay declared before file: members are constructed in this order, and file's
    // initializer uses lock. Destruction runs in reverse, so the handle closes before the lock is
    // released.
    kvb::RegDbLock lock;
    kvb::RegDbHandle file;
};

TEST(RegFile, FirstUseCreatesTheInitialFile)
{
    RemoveDb();
    // The temporary lives to the end of the statement, so the file is open during ReadCount and
    // closed again before ReadDb.
    EXPECT_EQ(kvb::ReadCount(OpenDb(Access::Read).get()), 0);
    Bytes file = ReadDb();
    ASSERT_EQ(file.size(), 280u);
    const uint8_t first20[] = {0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0xFF, 0xFF, 0x00, 0x00,
                               0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 20), Bytes(first20, first20 + 20));
    EXPECT_EQ(Bytes(file.begin() + 20, file.end()), Bytes(260, 0));
    EXPECT_TRUE(SameDb(file, InitialDb()));
}

TEST(RegFile, AppendOnANewFile)
{
    RemoveDb();
    kvb::RegistryRecord r = CallerRecord("Scan Desk", "C:\\Apps\\scan.exe");
    r.NewFlag = 1;
    {
        // The block ends the open and the lock before the file is read back. The Preferences are
        // read first because AppendRecord writes them along with the new count.
        OpenDb db;
        kvb::Preferences prefs;
        kvb::ReadPreferences(db.get(), &prefs);
        EXPECT_TRUE(kvb::AppendRecord(db.get(), r, prefs));
    }
    Bytes file = ReadDb();
    // 280 bytes of count and Preferences plus one record of 400.
    ASSERT_EQ(file.size(), 680u);
    EXPECT_EQ(Word(file, 0), 1);
    // The block written with the count is the one given.
    const Bytes initial = InitialDb();
    EXPECT_EQ(Bytes(file.begin() + 2, file.begin() + 280), Bytes(initial.begin() + 2, initial.end()));
    EXPECT_EQ(Bytes(file.begin() + 280, file.end()),
              RecordBytes({"Scan Desk", "C:\\Apps\\scan.exe", 0, 0, 1}));
}

TEST(RegFile, AppendAtTheLargestCountLeavesTheFileAsItIs)
{
    // The count is a 16-bit word, so one more than 65535 would wrap to 0. Only one record is
    // really present; the refusal has to come from the count, not from the file's size.
    Bytes full = MakeDb(PrefsImage{}, {{"A", "a.exe"}}, 65535);
    WriteDb(full);
    EXPECT_FALSE(kvb::AppendRecord(OpenDb().get(), CallerRecord("B", "b.exe"), kvb::Preferences{}));
    EXPECT_TRUE(SameDb(ReadDb(), full));
}

TEST(RegFile, WritingOneRecordChangesOnlyThatRecord)
{
    Bytes before = MakeDb(PrefsImage{}, {{"A", "a.exe", 1, 0, 1}, {"B", "b.exe", 2, 0, 0}, {"C", "c.exe"}});
    WriteDb(before);
    {
        OpenDb db;
        kvb::RegistryRecord list[3] = {};
        kvb::ReadRecords(db.get(), 0, 3, list);
        EXPECT_STREQ(list[1].AppName, "B");
        list[1].AppWnd = 0x1234;
        // All three records are written back though only one field changed, so the other two must
        // survive the round trip byte for byte.
        EXPECT_TRUE(kvb::WriteRecords(db.get(), 0, 3, list));
    }
    Bytes after = ReadDb();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        // The four bytes of AppWnd in the record at index 1: 280 + 400 + 388 = 1068 up to, but not
        // including, 1072.
        bool inChangedRecord = i >= 280 + 400 + 388 && i < 280 + 400 + 392;
        if (!inChangedRecord) {
            ASSERT_EQ(after[i], before[i]) << "byte " << i;
        }
    }
    EXPECT_EQ(Dword(after, 280 + 400 + 388), 0x1234u);
}

TEST(RegFile, PreferencesTouchOnlyTheBlock)
{
    PrefsImage p;
    p.word0 = 7; p.word6 = 5; p.word8 = 9; p.word10 = 0; p.word12 = 0xBEEF;
    Bytes before = MakeDb(p, {{"A", "a.exe"}, {"B", "b.exe"}});
    WriteDb(before);
    kvb::Preferences prefs;
    // Repeated so that a word altered a little by each load and save would show.
    for (int i = 0; i < 5; ++i) {
        kvb::LoadPreferences(&prefs, kvb::Deadline(kvb::kReadCallBoundMs));
        EXPECT_TRUE(kvb::WritePreferences(OpenDb().get(), &prefs));
    }
    EXPECT_TRUE(SameDb(ReadDb(), before)) << "the unnamed words survive load and save";

    kvb::LoadPreferences(&prefs, kvb::Deadline(kvb::kReadCallBoundMs));
    std::memset(&prefs, 0xCD, sizeof prefs);
    EXPECT_TRUE(kvb::WritePreferences(OpenDb().get(), &prefs));
    Bytes after = ReadDb();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(Bytes(after.begin(), after.begin() + 2), Bytes(before.begin(), before.begin() + 2));
    // The block is the 278 bytes between the 2-byte count and the first record at 280; it is
    // stored just as given, whatever its values.
    EXPECT_EQ(Bytes(after.begin() + 2, after.begin() + 280), Bytes(278, 0xCD));
    EXPECT_EQ(Bytes(after.begin() + 280, after.end()), Bytes(before.begin() + 280, before.end()));
}

TEST(RegFile, ShortFilesReadAsZero)
{
    // A count above the records present: the missing records read as all zero.
    WriteDb(MakeDb(PrefsImage{}, {{"A", "a.exe"}}, 3));
    kvb::RegistryRecord list[3];
    // Filled with nonzero bytes first, so that zeros afterwards can only come from the read.
    std::memset(list, 0xAB, sizeof list);
    kvb::ReadRecords(OpenDb(Access::Read).get(), 0, 3, list);
    EXPECT_STREQ(list[0].AppName, "A");
    kvb::RegistryRecord zero = {};
    EXPECT_EQ(std::memcmp(&list[1], &zero, sizeof zero), 0);
    EXPECT_EQ(std::memcmp(&list[2], &zero, sizeof zero), 0);

    // Fewer than 2 bytes count 0, and an existing file is never replaced.
    for (const Bytes& tiny : {Bytes{}, Bytes{0x05}}) {
        WriteDb(tiny);
        EXPECT_EQ(kvb::ReadCount(OpenDb(Access::Read).get()), 0);
        kvb::Preferences prefs;
        std::memset(&prefs, 0xAB, sizeof prefs);
        kvb::LoadPreferences(&prefs, kvb::Deadline(kvb::kReadCallBoundMs));
        EXPECT_EQ(prefs.PollingState, 0);
        EXPECT_TRUE(SameDb(ReadDb(), tiny));
    }
}

TEST(RegFile, ReadingNoRecordsLeavesTheListAlone)
{
    WriteDb(InitialDb());
    kvb::RegistryRecord list[1];
    std::memset(list, 0xAB, sizeof list);
    kvb::ReadRecords(OpenDb(Access::Read).get(), 0, 0, list);
    // The cast matters where char is signed: 0xAB would otherwise compare as -85.
    EXPECT_EQ(static_cast<uint8_t>(list[0].AppName[0]), 0xAB);
}

} // namespace
