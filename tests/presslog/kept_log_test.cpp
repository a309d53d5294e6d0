// SPDX-License-Identifier: MIT
// What a press never writes: a log of a later version, and whatever file the log's name
// only leads to (a symbolic link, a second name). The press itself is told as always.
#include "support/files.h"
#include "support/links.h"
#include "support/logimage.h"
#include "support/processes.h"
#include "support/windows.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <string>

using namespace kt;

namespace {

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

Bytes TextBytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

class KeptLog : public testing::Test {
protected:
    void SetUp() override
    {
        RemoveLog();
        ASSERT_TRUE(running_.ready());
        WriteDb(MakeDb(PrefsImage{}, {{"Scan Desk", "C:\\Apps\\scan.exe", WindowValue(running_.window())}}));
    }
    void TearDown() override
    {
        running_.Stop();
        RemoveLog();
        RemoveDb();
    }
    // A press as a button handler makes it, one call of LaunchApplication; its exit code.
    DWORD Press() { return Start(Quoted(HelperPath("presser")) + " name \"Scan Desk\"").Wait(20000); }
    Listener running_{{"ScannerButton"}};
};

TEST_F(KeptLog, ALogOfALaterVersionIsLeftAsItIs)
{
    // Through a button handler, and through the hand-over program, which adds the
    // still-image device and event to its entry afterwards.
    const std::string enrol = Quoted(HelperPath("kvbenrol")) + " Scan Desk# /StiDevice:{6BDD}\\0000 /StiEvent:{A6C5}";
    struct Case {
        const char* name;
        Bytes log;
    } cases[] = {
        {"version 2", MakeLogImage(2)},
        {"version 2, longer than this version's log", MakeLogImage(2, kLogSize + 4096)},
        {"version 2, shorter than this version's log", MakeLogImage(2, 1000)},
        {"version 65535, a header alone", MakeLogImage(0xFFFF, kLogHeader)},
    };
    int presses = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(PressLogPath(), c.log);
        EXPECT_EQ(Press(), 0u);
        EXPECT_TRUE(ReadLog() == c.log) << "the button handler's press changed the log";
        Process handOver = Start(enrol);
        EXPECT_EQ(handOver.Wait(20000), 0u);
        EXPECT_TRUE(ReadLog() == c.log) << "the hand-over program's press changed the log";
        presses += 2;
        EXPECT_TRUE(WaitUntil([&] { return running_.Count("ScannerButton") == presses; }, 5000)) << "the press was lost";
    }
}

// A name that leads to another file is replaced by a log of its own, built beside it:
// the file it led to keeps every byte. A second name of the log made elsewhere is
// harmless: the press is logged in the one file both names lead to.
TEST_F(KeptLog, ANameThatLeadsElsewhereIsReplacedNeverWrittenThrough)
{
    enum Kind { SymbolicLink, SecondName };
    const std::string victim = TempPath("victim");
    const std::string aside = WindowsDir() + "\\AUTOLNCH.LNW";
    struct Case {
        const char* name;
        Kind kind;
        std::string at;   // the name made to lead to the victim
        Bytes victim;     // empty: the victim is not there
        bool logged;      // the press is logged in a log of its own (of a link)
    } cases[] = {
        {"a link to a text file", SymbolicLink, PressLogPath(), TextBytes("a file of someone else's\r\n"), true},
        {"a link to a sound log", SymbolicLink, PressLogPath(), MakeLogImage(1), true},
        {"a link to nowhere", SymbolicLink, PressLogPath(), {}, true},
        {"a second name of a sound log", SecondName, PressLogPath(), MakeLogImage(1), false},
        // Left alone: a name that leads elsewhere is never deleted, which under Wine
        // would delete what it leads to.
        {"a link where the new log is built", SymbolicLink, aside, TextBytes("a file of someone else's\r\n"), false},
    };
    int presses = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveLog();
        RemoveName(aside);
        DeleteIfPresent(victim);
        if (!c.victim.empty())
            WriteFileBytes(victim, c.victim);
        if (c.kind == SymbolicLink) {
            ASSERT_TRUE(MakeSymbolicLink(c.at, victim));
        } else {
            ASSERT_TRUE(CreateHardLinkA(c.at.c_str(), victim.c_str(), nullptr)) << GetLastError();
        }
        if (!c.victim.empty()) {
            ASSERT_TRUE(ReadFileBytes(c.at) == c.victim) << "the name does not lead to the victim";
        }

        EXPECT_EQ(Press(), 0u);
        EXPECT_TRUE(WaitUntil([&] { return running_.Count("ScannerButton") == presses + 1; }, 5000)) << "the press was lost";
        ++presses;
        if (c.kind == SecondName) {
            LogView log = ReadLogView();
            ASSERT_FALSE(log.entries.empty());
            EXPECT_FALSE(ReadLog() == c.victim) << "the press was not logged in the log";
            EXPECT_TRUE(std::any_of(log.entries.begin(), log.entries.end(),
                                    [](const LogEntryImage& e) { return e.outcome == kTold; }))
                << "an entry of this press";
            EXPECT_TRUE(ReadFileBytes(victim) == ReadLog()) << "the other name leads to the same log";
            EXPECT_FALSE(FileExists(aside));
            RemoveName(PressLogPath());
            continue;
        }
        if (c.victim.empty()) {
            EXPECT_FALSE(FileExists(victim)) << "a file was made where the link led";
        } else {
            EXPECT_TRUE(ReadFileBytes(victim) == c.victim) << "the file the name led to was written";
        }
        if (c.logged) {
            LogView log = ReadLogView();
            EXPECT_TRUE(log.header);
            ASSERT_EQ(log.entries.size(), 1u) << "a log of its own, with this press, under the log's name";
            EXPECT_EQ(log.entries[0].number, 1u);
            EXPECT_EQ(log.entries[0].outcome, kTold);
            EXPECT_FALSE(FileExists(aside)) << "the new log was moved, not copied";
        } else {
            EXPECT_FALSE(FileExists(PressLogPath()));
            EXPECT_TRUE(ReadFileBytes(aside) == c.victim) << "the link was changed";
        }
    }
    RemoveLog();
    RemoveName(aside);
    DeleteIfPresent(victim);
}

} // namespace
