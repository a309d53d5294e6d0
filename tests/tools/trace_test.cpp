// SPDX-License-Identifier: MIT
// The unusual paths leave one line for a debugger (OutputDebugStringA). This test is
// that debugger: it starts kvbreg under its eye and collects the strings its DLL sends,
// as a debugger on Windows shows them (under Wine, +debugstr prints them as well).
#include "regdb/replace.h"
#include "support/dbimage.h"
#include "support/debugged.h"
#include "support/files.h"
#include "support/logimage.h"
#include "support/processes.h"
#include "support/same_db.h"
#include "support/windows.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace kt;

namespace {


TEST(Trace, ARemovalRewrittenInPlaceSaysSo)
{
    WriteDb(MakeDb(PrefsImage{}, {{"Scan Desk", "C:\\scan.exe"}, {"Other", "C:\\other.exe"}}));
    // Held open by a reader that does not share deletion (an earlier version of the
    // library, another program): the replace is refused, the rewrite is not.
    HANDLE holder = CreateFileA(RegDbPath().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    Debugged run = RunDebugged("\"" + HelperPath("kvbreg") + "\" unregister \"Scan Desk\"", 60000);
    CloseHandle(holder);
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.code, 0u);
    // Under Wine the rename over a file held without sharing delete is refused as access denied (5).
    EXPECT_TRUE(SawLine(run, "kvbreg32: the replace of the database keeps being refused (error 5 after ",
                        " ms of tries); it is rewritten in place\n"))
        << Lines(run);
    PrefsImage after;
    after.firstTimeFlag = 1;   // a record went
    EXPECT_TRUE(SameDb(ReadDb(), MakeDb(after, {{"Other", "C:\\other.exe"}})));
    RemoveDb();
}

// Whether this system moves a file over one that another handle holds open sharing
// deletion, as the library asks it to: Windows 10's rename with POSIX semantics does;
// Wine 8 refuses a file in use whatever its opener shares (ERROR_ACCESS_DENIED), and so
// does the classic rename of Windows. Asked of two files of this test's own.
bool ReplacesAFileHeldOpen()
{
    const std::string held = WindowsDir() + "\\kvbt_probe_held.dat", moved = WindowsDir() + "\\kvbt_probe_moved.dat";
    WriteFileBytes(held, Bytes(4, 1));
    WriteFileBytes(moved, Bytes(4, 2));
    HANDLE reader = CreateFileA(held.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE mover = CreateFileA(moved.c_str(), GENERIC_READ | DELETE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    bool replaced = false;
    if (reader != INVALID_HANDLE_VALUE && mover != INVALID_HANDLE_VALUE) {
        kvb::RenameRequest request = {};
        int chars = MultiByteToWideChar(CP_ACP, 0, held.c_str(), -1, request.FileName, MAX_PATH);
        request.FileNameLength = static_cast<DWORD>((chars > 0 ? chars - 1 : 0) * sizeof(WCHAR));
        request.Flags = kvb::kRenameReplaceIfExists | kvb::kRenamePosixSemantics;
        replaced = SetFileInformationByHandle(mover, kvb::kFileRenameInfoEx, &request, sizeof request) != FALSE;
        if (!replaced) {
            request.Flags = 0;
            request.ReplaceIfExists = TRUE;
            replaced = SetFileInformationByHandle(mover, FileRenameInfo, &request, sizeof request) != FALSE;
        }
    }
    if (mover != INVALID_HANDLE_VALUE)
        CloseHandle(mover);
    if (reader != INVALID_HANDLE_VALUE)
        CloseHandle(reader);
    DeleteIfPresent(held);
    DeleteIfPresent(moved);
    return replaced;
}

// The library's own lock-free readers share deletion, so that one of them holding the file
// never turns a removal into a rewrite in place: the new file is moved over the one it
// holds, and the reader goes on reading the file it opened.
TEST(Trace, AReaderThatSharesDeletionDoesNotHoldOffTheReplace)
{
    if (!ReplacesAFileHeldOpen())
        GTEST_SKIP() << "this system does not move a file over one that another handle holds open, whatever it "
                        "shares: a removal then rewrites the file in place (see ARemovalRewrittenInPlaceSaysSo)";
    const Bytes before = MakeDb(PrefsImage{}, {{"Scan Desk", "C:\\scan.exe"}, {"Other", "C:\\other.exe"}});
    WriteDb(before);
    ULONGLONG oldIndex = 0, newIndex = 0;
    ASSERT_TRUE(FileIndex(RegDbPath(), oldIndex));
    HANDLE reader = CreateFileA(RegDbPath().c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    Debugged run = RunDebugged("\"" + HelperPath("kvbreg") + "\" unregister \"Scan Desk\"", 60000);
    Bytes seen(before.size() + 1);
    DWORD got = 0;
    ReadFile(reader, seen.data(), static_cast<DWORD>(seen.size()), &got, nullptr);
    seen.resize(got);
    CloseHandle(reader);
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.code, 0u);
    EXPECT_EQ(Lines(run).find("rewritten in place"), std::string::npos) << Lines(run);
    ASSERT_TRUE(FileIndex(RegDbPath(), newIndex));
    EXPECT_NE(newIndex, oldIndex) << "a new file took the old one's place";
    EXPECT_TRUE(SameDb(seen, before)) << "the reader reads the file it opened";
    PrefsImage after;
    after.firstTimeFlag = 1;   // a record went
    EXPECT_TRUE(SameDb(ReadDb(), MakeDb(after, {{"Other", "C:\\other.exe"}})));
    EXPECT_EQ(WhatIsLeftBesideDb(), "");
    RemoveDb();
}

// A line about a failed system call carries the error the system gave.
TEST(Trace, AnOpenRefusedBySharingSaysItsError)
{
    WriteDb(MakeDb(PrefsImage{}, {{"Scan Desk", "C:\\scan.exe"}}));
    // Another program holds the file without sharing it, past the read's bound.
    HANDLE holder = CreateFileA(RegDbPath().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    Debugged run = RunDebugged("\"" + HelperPath("kvbreg") + "\" alone \"C:\\scan.exe\"", 60000);
    CloseHandle(holder);
    ASSERT_TRUE(run.exited);
    EXPECT_TRUE(SawLine(run, "kvbreg32: the database stays open without sharing in another program (error 32 after ",
                        " ms of tries)\n"))
        << Lines(run);
    RemoveDb();
}

TEST(Trace, APressLeavesALogOfALaterVersionAndSaysSo)
{
    HWND window = OwnWindow("trace");
    WriteDb(MakeDb(PrefsImage{}, {{"Scan Desk", "C:\\scan.exe", WindowValue(window)}}));
    const Bytes later = MakeLogImage(2);
    WriteFileBytes(PressLogPath(), later);
    Debugged run = RunDebugged("\"" + HelperPath("kvbreg") + "\" launch \"Scan Desk\"", 60000);
    DestroyWindow(window);
    ASSERT_TRUE(run.exited);
    EXPECT_TRUE(Saw(run, "kvbreg32: the press log is of a later version; it is left as it is and this press is not logged\n"))
        << Lines(run);
    EXPECT_TRUE(ReadLog() == later);
    RemoveLog();
    RemoveDb();
}

} // namespace
