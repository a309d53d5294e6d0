// SPDX-License-Identifier: MIT
// Whole records past the count: what a removal killed inside its rewrite in place leaves
// (the new contents written, the old end not yet cut off), or an append killed between
// its record and its count. They are no part of the database, and the next call that
// writes cuts them off.
#include "kvbreg32.h"
#include "support/files.h"
#include "support/same_db.h"
#include <gtest/gtest.h>

using namespace kt;

namespace {

const std::vector<RecordImage> kRecords = {
    {"Scan Desk", "C:\\scan.exe", 0, 0, 1},
    {"Photo Tool", "C:\\photo.exe", 0, 0, 1},
    {"Gamma", "C:\\gamma.exe", 0, 0, 0},
};

TEST(PastTheCount, TheNextWriteCutsOffTheRecordsPastTheCount)
{
    struct Case { const char* name; bool (*call)(); } cases[] = {
        {"an installation of a name the file holds",
         [] { return InstallLaunchApp("Photo Tool", "C:\\photo2.exe") != 0; }},
        {"an installation of another name", [] { return InstallLaunchApp("New Tool", "C:\\new.exe") != 0; }},
        {"a change of the polling state", [] { return SetPollingState(0) != FALSE; }},
        {"a removal of a name the file does not hold", [] { return UnregisterLaunchApp("Nobody") != FALSE; }},
    };
    PrefsImage prefs;
    prefs.defaultApp = 0;
    const Bytes whole = MakeDb(prefs, kRecords);
    // A removal of one record rewritten in place, killed before the end was cut off: the
    // old file's last record is left once more after the new last one. And what a write
    // of a record stopped part-way leaves: the first 100 bytes of one. The call's first
    // read of the file comes short of its window at either end, which is the file's size.
    std::vector<RecordImage> withTail = kRecords;
    withTail.push_back(kRecords.back());
    const Bytes killed = MakeDb(prefs, withTail, static_cast<int>(kRecords.size()));
    ASSERT_EQ(killed.size(), kHeader + kRecord * (kRecords.size() + 1));
    const Bytes partRecord(killed.begin(), killed.end() - (kRecord - 100));
    for (const Bytes& tailed : {killed, partRecord}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(tailed.size() - whole.size()) + " bytes past");
            // What the call makes of the file without them.
            WriteDb(whole);
            ASSERT_TRUE(c.call());
            const Bytes wanted = ReadDb();
            WriteDb(tailed);
            EXPECT_TRUE(c.call());
            const Bytes after = ReadDb();
            EXPECT_TRUE(SameDb(after, wanted));
            EXPECT_EQ(after.size(), kHeader + kRecord * Word(after, kOffCount)) << "nothing past the count";
        }
    }
    for (const char* name : {"Scan Desk", "Photo Tool", "Gamma", "New Tool"})
        UnregisterLaunchApp(name);
    RemoveDb();
}

} // namespace
