// SPDX-License-Identifier: MIT
// The wide-character calls: text the ANSI code page holds passes as it is, a program's
// path it cannot hold is stored by its short (8.3) form and a press starts it, and every
// other text it cannot hold is refused with nothing stored. The ANSI calls refuse a
// program's path that a conversion already turned into question marks.
#include "kvbreg32.h"
#include "support/debugged.h"
#include "support/files.h"
#include "support/processes.h"
#include "support/same_db.h"
#include "support/test_main.h"
#include "support/windows.h"
#include "support/wide_text.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <string>

using namespace kt;

namespace {

// Four Japanese letters, which no Western code page holds.
const std::wstring kJapanese = L"\u30b9\u30ad\u30e3\u30f3";
// kLog lies directly in kRoot, so ProgramUnderJapaneseFolder has to make that folder before a
// helper can write its log there.
const std::wstring kRoot = L"C:\\kvbwide";
const std::string kLog = "C:\\kvbwide\\press.log";

// The tests' scanning application, copied into a folder whose name the code page lacks.
std::wstring ProgramUnderJapaneseFolder()
{
    std::wstring folder = kRoot + L"\\" + kJapanese;
    // CreateDirectoryW makes only the last folder of a path, so the root comes first. A folder
    // left by an earlier test just makes the call fail, which is ignored, and FALSE lets the copy
    // replace an older paperhawk.exe.
    CreateDirectoryW(kRoot.c_str(), nullptr);
    CreateDirectoryW(folder.c_str(), nullptr);
    std::wstring program = folder + L"\\paperhawk.exe";
    CopyFileW(Wide(HelperPath("scanapp")).c_str(), program.c_str(), FALSE);
    return program;
}

std::string ShortFormOf(const std::wstring& path)
{
    WCHAR shortPath[MAX_PATH];
    DWORD n = GetShortPathNameW(path.c_str(), shortPath, MAX_PATH);
    // GetShortPathNameW returns 0 on failure, as for a file that does not exist, and the size it
    // needs when the buffer is too small. Both give an empty string here, because shortPath then
    // holds no usable text.
    return n > 0 && n < MAX_PATH ? Ansi(shortPath) : "";
}

TEST(WideCalls, AProgramInAFolderOutsideTheCodePageIsStoredByItsShortFormAndAPressStartsIt)
{
    // The record count and records[0] below hold only if the database starts out empty.
    RemoveDb();
    const std::wstring program = ProgramUnderJapaneseFolder();
    const std::string shortForm = ShortFormOf(program);
    ASSERT_FALSE(shortForm.empty()) << "the volume gives no short form";
    // Only the program's folder is outside the code page. The arguments are plain text, so the
    // stored line must keep them and the quotes exactly, with nothing but the path exchanged for
    // its short form.
    const std::wstring arguments = L" \"" + Wide(kLog) + L"\" \"Wide Scan\" 1000";
    const std::wstring line = L"\"" + program + L"\"" + arguments;

    EXPECT_EQ(InstallLaunchAppW(L"Wide Scan", line.c_str()), RegisterWindowMessageA(KVBREG32_MSG_SCANNER_BUTTON));
    DbView db = Parse(ReadDb());
    ASSERT_EQ(db.records.size(), 1u);
    EXPECT_EQ(db.records[0].name, "Wide Scan");
    EXPECT_EQ(db.records[0].path, "\"" + shortForm + "\"" + Ansi(arguments));
    // Neither the short form nor these arguments should hold a '?', so one found here would mean
    // that letters were lost in a conversion.
    EXPECT_EQ(db.records[0].path.find('?'), std::string::npos) << db.records[0].path;
    // The long form names the same record in every call that looks for a command line.
    EXPECT_TRUE(IsAppAloneW(line.c_str()));

    // The log is deleted before each press, so that what is read afterwards comes from that press
    // and not from an earlier one.
    DeleteIfPresent(kLog);
    EXPECT_TRUE(LaunchApplicationW(L"Wide Scan"));
    ASSERT_TRUE(WaitForHelperExit(kLog)) << "the application did not start and end";
    std::vector<std::string> lines = ReadLines(kLog);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "ran");
    // Only "ran" has a fixed place, the first line; the other entries are looked for anywhere in
    // the log.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "register 1"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "pending 1"), lines.end()) << "the press's launch was not taken";
    EXPECT_EQ(Parse(ReadDb()).records.size(), 1u) << "the press unregistered it";

    // Once more through the press by command line, given the long form.
    DeleteIfPresent(kLog);
    EXPECT_TRUE(LaunchExeW(line.c_str()));
    ASSERT_TRUE(WaitForHelperExit(kLog)) << "the press by command line did not start it";
    EXPECT_TRUE(UnregisterLaunchAppW(L"Wide Scan"));
    EXPECT_TRUE(Parse(ReadDb()).records.empty());
}

TEST(WideCalls, TextTheCodePageHoldsPassesAsItIs)
{
    RemoveDb();
    EXPECT_NE(InstallLaunchAppW(L"Caf\u00e9 Scan", L"\"C:\\Apps\\scan.exe\" /? \u00e9t\u00e9"), 0u);
    DbView db = Parse(ReadDb());
    ASSERT_EQ(db.records.size(), 1u);
    EXPECT_EQ(db.records[0].name, Ansi(L"Caf\u00e9 Scan"));
    EXPECT_EQ(db.records[0].path, Ansi(L"\"C:\\Apps\\scan.exe\" /? \u00e9t\u00e9")) << "a '?' in the arguments is kept";
    EXPECT_EQ(PushLaunchPendingW(L"\"C:\\Apps\\scan.exe\""), 0u);
    // The name was stored with a capital C and S, so this also shows that the lookup ignores case.
    EXPECT_TRUE(UnregisterLaunchAppW(L"caf\u00e9 scan"));
}

TEST(WideCalls, TextTheCodePageCannotHoldIsRefusedAndNothingStored)
{
    // The program really exists and has a short form, so the rows that pair it with a Japanese
    // name can be refused for the name alone. The missing file has no short form to fall back on,
    // and the notepad line is plain up to its arguments.
    const std::wstring program = ProgramUnderJapaneseFolder();
    const std::wstring missing = kRoot + L"\\" + kJapanese + L"\\missing.exe";
    const std::wstring arguments = L"\"C:\\Windows\\notepad.exe\" " + kJapanese;
    HWND window = OwnWindow("wide calls");
    ASSERT_NE(window, nullptr);
    struct Case {
        const char* name;
        DWORD want;
        // Wrapping each call in a function returning DWORD lets one table hold calls of different
        // signatures, with TRUE and FALSE compared as 1 and 0.
        std::function<DWORD()> call;
    };
    // The two launch calls return TRUE even when refused, so for them the unchanged database is
    // the real check. The 40000 letters all fit the code page; that row is refused for length,
    // Windows command lines ending at 32767 characters. Four question marks are what the four
    // letters of kJapanese become in a lossy conversion, and no Windows file name can contain one.
    // The path with a space is left unquoted.
    const Case cases[] = {
        {"InstallLaunchAppW, name", 0, [&] { return InstallLaunchAppW(kJapanese.c_str(), program.c_str()); }},
        {"InstallLaunchAppW, arguments", 0, [&] { return InstallLaunchAppW(L"Kept", arguments.c_str()); }},
        {"InstallLaunchAppW, a program not there (no short form)", 0,
         [&] { return InstallLaunchAppW(L"Kept", missing.c_str()); }},
        {"RegisterLaunchAppW, name", 0,
         [&] { return RegisterLaunchAppW(window, kJapanese.c_str(), program.c_str(), 0); }},
        {"RegisterLaunchAppW, arguments", 0, [&] { return RegisterLaunchAppW(window, L"Kept", arguments.c_str(), 0); }},
        {"UnregisterLaunchAppW, name", FALSE, [&] { return UnregisterLaunchAppW(kJapanese.c_str()); }},
        {"PushLaunchPendingW, arguments", 0, [&] { return PushLaunchPendingW(arguments.c_str()); }},
        {"IsAppAloneW, arguments", FALSE, [&] { return IsAppAloneW(arguments.c_str()); }},
        {"LaunchApplicationW, name", TRUE, [&] { return LaunchApplicationW(kJapanese.c_str()); }},
        {"LaunchExeW, arguments", TRUE, [&] { return LaunchExeW(arguments.c_str()); }},
        {"InstallLaunchAppW, longer than any command line", 0,
         [] { return InstallLaunchAppW(L"Kept", std::wstring(40000, L'a').c_str()); }},
        {"InstallLaunchApp, question marks", 0, [] { return InstallLaunchApp("Kept", "C:\\????\\paperhawk.exe"); }},
        {"InstallLaunchApp, question marks in quotes", 0,
         [] { return InstallLaunchApp("Kept", "\"C:\\????\\paperhawk.exe\" /x"); }},
        {"RegisterLaunchApp, question marks", 0,
         [&] { return RegisterLaunchApp(window, "Kept", "C:\\Scan ????\\paperhawk.exe", 0); }},
    };
    // The rows that pass a usable name use "Kept", which is already registered with another path,
    // so a call wrongly let through would show as a changed record and not only as an added one.
    PrefsImage prefs;
    prefs.defaultApp = 0;
    prefs.launchAppPath = "C:\\KEPT.EXE";
    prefs.launchPending = 1;
    const Bytes before = MakeDb(prefs, {{"Kept", "C:\\KEPT.EXE"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Writing the image afresh for each case keeps a change made by one call from failing the
        // cases after it.
        WriteDb(before);
        EXPECT_EQ(c.call(), c.want);
        EXPECT_TRUE(SameDb(ReadDb(), before));
    }
    DestroyWindow(window);
}

// Each refused call, one after the other, in a process of its own under the test's eye.
KT_CHILD(refused_calls)
{
    (void)argc;
    (void)argv;
    const std::wstring japanese = kJapanese;
    // The order of these four calls is the order of the lines EachRefusalLeavesOneTraceLine
    // expects. Each call has a single fault: the name, the arguments, a path without a short form,
    // then a path with question marks. Results are ignored, since the parent judges the trace
    // alone.
    InstallLaunchAppW(japanese.c_str(), L"C:\\Windows\\notepad.exe");
    InstallLaunchAppW(L"Traced", (L"C:\\Windows\\notepad.exe " + japanese).c_str());
    InstallLaunchAppW(L"Traced", (L"C:\\kvbwide\\" + japanese + L"\\missing.exe").c_str());
    InstallLaunchApp("Traced", "C:\\????\\paperhawk.exe");
    return 0;
}

TEST(WideCalls, EachRefusalLeavesOneTraceLine)
{
    // The messages name the code page by number. The child is this same executable, so the
    // parent's GetACP gives the number the child prints.
    const std::string page = std::to_string(GetACP());
    Debugged run = RunDebugged("\"" + ExePath() + "\" --child refused_calls", 30000);
    ASSERT_TRUE(run.exited) << "the child did not end";
    EXPECT_EQ(run.code, 0u);
    const std::vector<std::string> want = {
        "kvbreg32: an application name holds characters that the ANSI code page " + page +
            " cannot hold; the call is refused\n",
        "kvbreg32: the arguments of a command line hold characters that the ANSI code page " + page +
            " cannot hold; the call is refused\n",
        "kvbreg32: a program's path holds characters that the ANSI code page " + page +
            " cannot hold, and it has no short (8.3) form that does; the call is refused\n",
        "kvbreg32: the program's path in a command line holds a '?' (a character the ANSI code page " + page +
            " lacks, replaced); the call is refused: give the path by its short form, or call the W form\n",
    };
    std::vector<std::string> seen;
    for (const auto& line : run.strings)
        if (line.rfind("kvbreg32: ", 0) == 0)
            seen.push_back(line);
    // Comparing whole vectors checks number and order as well as text: a refusal that traced
    // twice, or not at all, fails here.
    EXPECT_EQ(seen, want) << Lines(run);
}

} // namespace
