// SPDX-License-Identifier: MIT
// A press log that cannot be used: a directory in its place, a file cut short, longer than
// a log, full of garbage or with a damaged header, entries that cannot be trusted and
// (through immutable_log.sh) a log that cannot be written. The press behaves exactly as
// without a log, and the tool says what state the log is in.
#include "kvbreg32.h"
#include "support/files.h"
#include "support/logimage.h"
#include "support/processes.h"
#include "support/same_db.h"
#include "support/shared_objects.h"
#include "support/test_main.h"
#include "support/tool_run.h"
#include "support/windows.h"
#include <gtest/gtest.h>
#include <cstring>
#include <cstdio>
#include <functional>

using namespace kt;

namespace {

// A sound log holding one entry, as a press leaves it.
Bytes SoundLog()
{
    RemoveLog();
    LaunchApplication("Nobody");
    Bytes log = ReadLog();
    RemoveLog();
    return log;
}

Bytes Garbage(size_t size)
{
    Bytes b(size);
    uint32_t x = 12345;
    for (auto& c : b) {
        x = x * 1103515245 + 12345;
        c = static_cast<uint8_t>(x >> 16);
    }
    return b;
}

struct Outcome {
    DWORD code;
    std::string out, err;
    Bytes db;
};

TEST(BadPressLog, ThePressIsTheSameAndTheToolSaysWhy)
{
    Listener running({"ScannerButton"});
    ASSERT_TRUE(running.ready());
    const Bytes db = MakeDb(PrefsImage{}, {{"Scan Desk", "C:\\Apps\\scan.exe", WindowValue(running.window())}});
    auto press = [&] {
        WriteDb(db);
        ToolResult r = RunKvbreg("launch \"Scan Desk\"");
        return Outcome{r.code, r.out, r.err, ReadDb()};
    };
    WriteDb(db);
    const Bytes sound = SoundLog();
    ASSERT_EQ(sound.size(), kLogSize);
    RemoveLog();
    const Outcome without = press();
    ASSERT_EQ(without.code, 0u) << without.err;
    RemoveLog();

    auto edited = [&](size_t at, uint8_t value) { Bytes b = sound; b[at] = value; return b; };
    Bytes longer = sound;
    longer.resize(sound.size() + 100);
    Bytes cut(sound.begin(), sound.begin() + 1000);
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* says;      // kvbreg log, on stderr; "" when it lists the log
        bool startedAfresh;    // the press's entry is then the first of a new log
        // kvbreg launch, on stderr, for a press the log cannot keep: the tool reads what
        // became of a press from its entry, and says that it does not know without one.
        // "" when the tool says what it says without a log.
        const char* pressSays = "";
    } cases[] = {
        {"a directory", [] { CreateDirectoryA(PressLogPath().c_str(), nullptr); }, "is a directory, not a press log", false,
         "what became of the press is not known: the press log"},
        {"cut short", [&] { WriteFileBytes(PressLogPath(), cut); }, "is cut short (1000 bytes; a press log has 73792)", true},
        {"empty", [] { WriteFileBytes(PressLogPath(), {}); }, "is cut short (0 bytes", true},
        {"longer", [&] { WriteFileBytes(PressLogPath(), longer); }, "is longer than a press log (73892 bytes", true},
        {"garbage", [] { WriteFileBytes(PressLogPath(), Garbage(kLogSize)); }, "is not a press log", true},
        {"damaged header", [&] { WriteFileBytes(PressLogPath(), edited(16, 0x77)); }, "damaged header", true},
        // A version word above this version's is no later log while the checksum fails.
        {"the mark, then random bytes", [] {
             Bytes b = Garbage(kLogSize);
             std::memcpy(b.data(), "KVBPRESS", 8);
             b[8] = 0x52;
             b[9] = 0xF2;   // version 62034
             WriteFileBytes(PressLogPath(), b);
         }, "damaged header", true},
        {"an entry torn", [&] { WriteFileBytes(PressLogPath(), edited(kLogHeader + 500, 0x41)); },
         "1 entry of the log could not be trusted", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveLog();
        c.make();
        ToolResult shown = RunKvbreg("log");
        EXPECT_TRUE(Has(shown.err, c.says)) << shown.err;
        EXPECT_EQ(shown.code, c.startedAfresh || std::string(c.name) == "a directory" ? 1u : 0u);
        if (c.startedAfresh || std::string(c.name) == "a directory") {
            ToolResult check = RunKvbreg("check");
            EXPECT_EQ(check.code, 1u);
            EXPECT_TRUE(Has(check.out, c.says)) << check.out;
        }

        Outcome with = press();
        if (*c.pressSays) {
            EXPECT_EQ(with.code, 1u);
            EXPECT_EQ(with.out, "");
            EXPECT_TRUE(Has(with.err, c.pressSays)) << with.err;
        } else {
            EXPECT_EQ(with.code, without.code);
            EXPECT_EQ(with.out, without.out);
            EXPECT_EQ(with.err, without.err);
        }
        EXPECT_TRUE(SameDb(with.db, without.db));

        LogView view = ReadLogView();
        if (c.startedAfresh) {
            EXPECT_TRUE(view.header);
            ASSERT_EQ(view.entries.size(), 1u);
            EXPECT_EQ(view.entries[0].number, 1u);
            EXPECT_EQ(view.entries[0].outcome, kTold);
            EXPECT_EQ(RunKvbreg("log").code, 0u);
        } else if (std::string(c.name) == "a directory") {
            DWORD attributes = GetFileAttributesA(PressLogPath().c_str());
            EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY));
        } else {
            ASSERT_EQ(view.entries.size(), 2u);
            EXPECT_EQ(view.entries[0].number, 2u) << "the ring goes on past the entry it cannot trust";
            EXPECT_EQ(view.entries[0].outcome, kTold);
        }
    }
    RemoveLog();
    running.Stop();
    EXPECT_EQ(running.Count("ScannerButton"), 1 + static_cast<int>(sizeof cases / sizeof cases[0]));
    RemoveDb();
}

// The roles immutable_log.sh runs around the host's immutable flag on the log.
KT_CHILD(log_prepare)
{
    (void)argc; (void)argv;
    RemoveDb();
    WriteDb(InitialDb());
    WriteFileBytes(PressLogPath(), SoundLog());
    return ReadLogView().entries.size() == 1 ? 0 : 1;
}

KT_CHILD(log_check)
{
    (void)argc; (void)argv;
    std::vector<std::string> failures;
    auto expect = [&](bool ok, const std::string& what) { if (!ok) failures.push_back(what); };
    const Bytes logBefore = ReadLog();
    HWND window = OwnWindow("log check");
    WriteDb(MakeDb(PrefsImage{}, {{"Scan Desk", "C:\\Apps\\scan.exe", WindowValue(window)}}));
    expect(LaunchApplication("Scan Desk") == TRUE, "LaunchApplication returns TRUE");
    MSG msg;
    UINT button = ScannerButton();
    expect(PeekMessageA(&msg, window, button, button, PM_REMOVE) != 0, "the window was told");
    expect(Parse(ReadDb()).prefs.launchAppPath == "C:\\Apps\\scan.exe", "LaunchAppPath was stored");
    expect(ReadLog() == logBefore, "the log is unchanged");
    ToolResult shown = RunKvbreg("log");
    expect(shown.code == 0, "kvbreg log lists what the log holds");
    expect(Has(shown.out, "1 press logged"), "kvbreg log: " + shown.out);
    expect(Has(shown.err, "cannot be written; presses are not logged"), "kvbreg log says why: " + shown.err);
    ToolResult check = RunKvbreg("check");
    expect(check.code == 1 && Has(check.out, "cannot be written"), "kvbreg check: " + check.out);
    DestroyWindow(window);
    for (const auto& f : failures)
        std::printf("%s\n", f.c_str());
    return failures.empty() ? 0 : 1;
}

KT_CHILD(log_cleanup)
{
    (void)argc; (void)argv;
    RemoveLog();
    RemoveDb();
    return 0;
}

} // namespace
