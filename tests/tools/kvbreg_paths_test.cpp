// SPDX-License-Identifier: MIT
// kvbreg and the paths a Windows user can have: arguments taken as wide characters and
// converted by the library's rule (a program's path by its short form, every other word
// exactly or refused), a stored path that a conversion left with question marks, and a
// program that any user could replace, in its own folder or one above.
#include "kvbreg32.h"
#include "support/files.h"
#include "support/logimage.h"
#include "support/processes.h"
#include "support/still_image_list.h"
#include "support/tool_run.h"
#include "support/wide_text.h"
#include <gtest/gtest.h>
#include <aclapi.h>
#include <algorithm>

using namespace kt;

namespace {

const std::wstring kJapanese = L"\u30b9\u30ad\u30e3\u30f3";
const std::string kLog = "C:\\kvbpaths\\press.log";

// Every user (Everyone) given full control of the file or folder: under Wine the Unix mode
// bits for others.
bool OpenToEveryUser(const std::string& path)
{
    BYTE everyone[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof everyone;
    if (!CreateWellKnownSid(WinWorldSid, nullptr, everyone, &size))
        return false;
    EXPLICIT_ACCESS_A entry = {};
    entry.grfAccessPermissions = GENERIC_ALL;
    entry.grfAccessMode = SET_ACCESS;
    entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    entry.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
    entry.Trustee.ptstrName = reinterpret_cast<LPSTR>(everyone);
    PACL dacl = nullptr;
    if (SetEntriesInAclA(1, &entry, nullptr, &dacl) != ERROR_SUCCESS)
        return false;
    DWORD error = SetNamedSecurityInfoA(const_cast<char*>(path.c_str()), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                        nullptr, nullptr, dacl, nullptr);
    LocalFree(dacl);
    return error == ERROR_SUCCESS;
}

// Only the owner (this administrator) may write it again: Everyone reads and runs.
bool ClosedToOthers(const std::string& path)
{
    BYTE everyone[SECURITY_MAX_SID_SIZE], admins[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof everyone, adminSize = sizeof admins;
    if (!CreateWellKnownSid(WinWorldSid, nullptr, everyone, &size) ||
        !CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, admins, &adminSize))
        return false;
    EXPLICIT_ACCESS_A entries[2] = {};
    entries[0].grfAccessPermissions = GENERIC_READ | GENERIC_EXECUTE;
    entries[1].grfAccessPermissions = GENERIC_ALL;
    entries[0].Trustee.ptstrName = reinterpret_cast<LPSTR>(everyone);
    entries[1].Trustee.ptstrName = reinterpret_cast<LPSTR>(admins);
    for (auto& e : entries) {
        e.grfAccessMode = SET_ACCESS;
        e.Trustee.TrusteeForm = TRUSTEE_IS_SID;
        e.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
    }
    PACL dacl = nullptr;
    if (SetEntriesInAclA(2, entries, nullptr, &dacl) != ERROR_SUCCESS)
        return false;
    DWORD error = SetNamedSecurityInfoA(const_cast<char*>(path.c_str()), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                        nullptr, nullptr, dacl, nullptr);
    LocalFree(dacl);
    return error == ERROR_SUCCESS;
}

class KvbregPaths : public testing::Test {
protected:
    void SetUp() override
    {
        RemoveDb();
        RemoveLog();
        CreateDirectoryA("C:\\kvbpaths", nullptr);
        folder_ = L"C:\\kvbpaths\\" + kJapanese;
        CreateDirectoryW(folder_.c_str(), nullptr);
        program_ = folder_ + L"\\paperhawk.exe";
        CopyFileW(Wide(HelperPath("scanapp")).c_str(), program_.c_str(), FALSE);
    }
    void TearDown() override
    {
        RemoveDb();
        RemoveLog();
    }
    std::wstring folder_, program_;
};

TEST_F(KvbregPaths, InstallExeStoresAProgramOutsideTheCodePageByItsShortFormAndAPressStartsIt)
{
    WCHAR shortPath[MAX_PATH];
    DWORD n = GetShortPathNameW(program_.c_str(), shortPath, MAX_PATH);
    ASSERT_TRUE(n > 0 && n < MAX_PATH);
    ToolResult r = RunKvbregW(L"install \"Paper Hawk\" --exe \"" + program_ + L"\" " + Wide(kLog) + L" \"Paper Hawk\" 1000");
    ASSERT_EQ(r.code, 0u) << r.err;
    const std::string want = "\"" + Ansi(shortPath) + "\" " + kLog + " \"Paper Hawk\" 1000";
    DbView db = Parse(ReadDb());
    ASSERT_EQ(db.records.size(), 1u);
    EXPECT_EQ(db.records[0].path, want);
    EXPECT_TRUE(Has(r.out, want)) << r.out;

    DeleteIfPresent(kLog);
    r = RunKvbreg("launch \"Paper Hawk\"");
    EXPECT_EQ(r.code, 0u) << r.out << r.err;
    ASSERT_TRUE(WaitForHelperExit(kLog)) << "the press did not start it: " << r.out;
    std::vector<std::string> lines = ReadLines(kLog);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "ran");
    EXPECT_EQ(Parse(ReadDb()).records.size(), 1u) << "the press unregistered it";
    EXPECT_EQ(RunKvbreg("check").code, 0u) << "its program is there and open to no other user";
}

TEST_F(KvbregPaths, WordsTheCodePageCannotHoldAreRefusedAndNothingIsStored)
{
    struct Case {
        const char* name;
        std::wstring args;
        const char* says;
    };
    const Case cases[] = {
        {"a name", L"install " + kJapanese + L" --exe \"" + program_ + L"\"", "a name or an argument must be written"},
        {"a name that is a program's path", L"install \"" + program_ + L"\" C:\\Windows\\notepad.exe",
         "NAME holds characters"},
        {"an argument after --exe", L"install Paper --exe C:\\Windows\\notepad.exe " + kJapanese,
         "a name or an argument must be written"},
        {"an argument in the command line", L"install Paper \"\\\"" + program_ + L"\\\" " + kJapanese + L"\"",
         "the arguments after a program's path"},
        {"a program not there yet", L"install Paper --exe \"" + folder_ + L"\\later.exe\"", "is the program there yet"},
        {"question marks typed", L"install Paper \"C:\\????\\paperhawk.exe\"", "holds a '?', which no file name holds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveDb();
        ToolResult r = RunKvbregW(c.args);
        EXPECT_EQ(r.code, 2u) << r.out << r.err;
        EXPECT_TRUE(Has(r.err, c.says)) << r.err;
        EXPECT_TRUE(Parse(ReadDb()).records.empty()) << "something was stored";
    }
}

TEST_F(KvbregPaths, CheckTellsAPathWithQuestionMarksThatNamesNoFile)
{
    WriteDb(MakeDb(PrefsImage(), {{"Lost", "\"C:\\????\\paperhawk.exe\" /x"}}));
    ToolResult r = RunKvbreg("check");
    EXPECT_EQ(r.code, 1u);
    EXPECT_TRUE(Has(r.out, "record 0 \"Lost\": the program file \"C:\\????\\paperhawk.exe\" was not found (its path "
                           "holds '?', which no file name holds")) << r.out;
}

TEST_F(KvbregPaths, CheckWarnsOfAProgramAnyUserCouldReplace)
{
    // The program in a folder of its own, two levels below one that is the test's.
    const std::string top = "C:\\kvbpaths\\planted";
    const std::string mid = top + "\\Scan Desk";
    const std::string program = mid + "\\scan.exe";
    CreateDirectoryA(top.c_str(), nullptr);
    CreateDirectoryA(mid.c_str(), nullptr);
    ASSERT_TRUE(CopyFileA(HelperPath("scanapp").c_str(), program.c_str(), FALSE));
    ASSERT_TRUE(ClosedToOthers(top) && ClosedToOthers(mid) && ClosedToOthers(program));
    WriteDb(MakeDb(PrefsImage(), {{"Scan Desk", "\"" + program + "\" /scan"}}));
    // In the launch list as its registration put it there, so that only the folders count.
    PutLaunchEntry("Scan Desk", "registered");
    ToolResult r = RunKvbreg("check");
    EXPECT_EQ(r.code, 0u) << "no user but the owner may write any of it: " << r.out;

    struct Case {
        const char* name;
        std::string open;
        std::string says;
    };
    const Case cases[] = {
        {"the program's folder", mid, "its program's folder " + mid + " may be written by every user"},
        {"a folder above it", top, "the folder " + top + " on the way to its program " + program +
                                       " may be written by every user"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(OpenToEveryUser(c.open));
        r = RunKvbreg("check");
        ASSERT_TRUE(ClosedToOthers(c.open));
        EXPECT_EQ(r.code, 1u);
        EXPECT_TRUE(Has(r.out, "record 0 \"Scan Desk\": " + c.says)) << r.out;
        EXPECT_TRUE(Has(r.out, "a program planted there runs in the session of whoever presses the button")) << r.out;
    }
    ClearLaunchList();
}

} // namespace

namespace {

// Sharing lets every user choose what a press starts for every other: share says so each
// time, and so does its help; under Wine, whose access rights are mode bits, its refusal to
// keep the entry for Users says that this is expected there.
TEST_F(KvbregPaths, ShareStatesTheTrustItGives)
{
    ToolResult r = RunKvbreg("share");
    EXPECT_TRUE(Has(r.out, "sharing is a trust decision: once the list is shared, every user of this machine may set "
                           "what a press starts for every other user, an administrator included")) << r.out;
    if (GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version")) {
        EXPECT_TRUE(Has(r.err, "(expected under Wine, which keeps a file's access rights as its Unix mode bits"))
            << r.err;
    }
    ToolResult help = RunKvbreg("share --help");
    EXPECT_TRUE(Has(help.out, "Sharing is a trust decision")) << help.out;
}

} // namespace
