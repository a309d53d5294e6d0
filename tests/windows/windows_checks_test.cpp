// SPDX-License-Identifier: MIT
// Checks that need what Wine does not emulate, for the test pack on Windows 10 and 11:
// an access entry for Users that the file system keeps, through "kvbreg share" and
// through a removal; the database lock in the machine's namespace rather than a
// session's; a press from a lower integrity level, which UIPI keeps from an elevated
// window. Under Wine each is skipped with what Wine lacks.
#include "kvbreg32.h"
#include "support/dbimage.h"
#include "support/files.h"
#include "support/links.h"
#include "support/logimage.h"
#include "support/processes.h"
#include "support/tool_run.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <sddl.h>
#include <string>
#include <vector>

using namespace kt;

namespace {

struct DaclFacts {
    bool read = false;
    bool usersReadWrite = false;   // an explicit entry allowing Users to read and write
    bool inherited = false;        // at least one entry inherited from the folder
};

DaclFacts FactsOf(const std::string& path)
{
    DaclFacts facts;
    std::vector<BYTE> sd;
    PACL acl = nullptr;
    if (!ReadFileDacl(path, sd, acl) || !acl)
        return facts;
    facts.read = true;
    PSID users = nullptr;
    if (!ConvertStringSidToSidA("S-1-5-32-545", &users))
        return facts;
    const DWORD readWrite = FILE_GENERIC_READ | FILE_GENERIC_WRITE;
    for (DWORD i = 0; i < acl->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(acl, i, &ace))
            break;
        auto* entry = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        if (entry->Header.AceFlags & INHERITED_ACE)
            facts.inherited = true;
        else if (entry->Header.AceType == ACCESS_ALLOWED_ACE_TYPE && EqualSid(&entry->SidStart, users) &&
                 (entry->Mask & readWrite) == readWrite)
            facts.usersReadWrite = true;
    }
    LocalFree(users);
    return facts;
}

// Runs `line` at low integrity (a copy of this process's token lowered) and waits for it
// within the bound; its exit code, or ~0u when it could not be started or did not end.
DWORD RunAtLowIntegrity(const std::string& line, DWORD timeoutMs)
{
    HANDLE token = nullptr, low = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY | TOKEN_ASSIGN_PRIMARY |
                                                   TOKEN_ADJUST_DEFAULT, &token))
        return ~0u;
    bool made = DuplicateTokenEx(token, 0, nullptr, SecurityImpersonation, TokenPrimary, &low);
    CloseHandle(token);
    PSID lowSid = nullptr;
    if (!made || !ConvertStringSidToSidA("S-1-16-4096", &lowSid))
        return ~0u;
    TOKEN_MANDATORY_LABEL label = {};
    label.Label.Attributes = SE_GROUP_INTEGRITY;
    label.Label.Sid = lowSid;
    bool lowered = SetTokenInformation(low, TokenIntegrityLevel, &label, sizeof label + GetLengthSid(lowSid));
    LocalFree(lowSid);
    DWORD code = ~0u;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    std::string copy = line;
    if (lowered && CreateProcessAsUserA(low, nullptr, &copy[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        if (WaitForSingleObject(pi.hProcess, timeoutMs) == WAIT_OBJECT_0)
            GetExitCodeProcess(pi.hProcess, &code);
        else
            TerminateProcess(pi.hProcess, 1);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    CloseHandle(low);
    return code;
}

DWORD WINAPI InstallFromThread(void* result)
{
    *static_cast<UINT*>(result) = InstallLaunchApp("Scan Desk", "C:\\scan.exe");
    return 0;
}

} // namespace

// "kvbreg share" adds one explicit entry for Users (read and write) to the database and the
// press log and leaves the inherited ones; a removal, which moves a new file over the old
// one, keeps it.
TEST(OnWindows, ShareGivesUsersAnEntryThatARemovalKeeps)
{
    if (UnderWine())
        GTEST_SKIP() << "Wine keeps a file's access rights only as its Unix mode bits: no entry for Users is kept";
    RemoveDb();
    DeleteIfPresent(PressLogPath());
    ToolResult shared = RunKvbreg("share");
    EXPECT_EQ(shared.code, 0u) << shared.out << shared.err;
    for (const std::string& path : {RegDbPath(), PressLogPath()}) {
        SCOPED_TRACE(path);
        DaclFacts facts = FactsOf(path);
        ASSERT_TRUE(facts.read);
        EXPECT_TRUE(facts.usersReadWrite) << "an explicit entry for BUILTIN\\Users with read and write access";
        EXPECT_TRUE(facts.inherited) << "the entries inherited from the Windows directory";
    }
    ASSERT_NE(InstallLaunchApp("Scan Desk", "C:\\scan.exe"), 0u);
    ASSERT_NE(InstallLaunchApp("Other", "C:\\other.exe"), 0u);
    ULONGLONG before = 0, after = 0;
    ASSERT_TRUE(FileIndex(RegDbPath(), before));
    EXPECT_TRUE(UnregisterLaunchApp("Scan Desk"));
    ASSERT_TRUE(FileIndex(RegDbPath(), after));
    EXPECT_NE(after, before) << "a new file took the old one's place";
    DaclFacts kept = FactsOf(RegDbPath());
    EXPECT_TRUE(kept.usersReadWrite) << "the entry for Users, carried over to the new file";
    EXPECT_TRUE(kept.inherited);
    DbView db = Parse(ReadDb());
    ASSERT_EQ(db.records.size(), 1u);
    EXPECT_EQ(db.records[0].name, "Other");
    RemoveDb();
    DeleteIfPresent(PressLogPath());
}

// The database lock is the machine's, one for every session: a mutex of that name in this
// session's own namespace is another object, and does not hold a change off.
TEST(OnWindows, TheDatabaseLockIsNotASessionsObject)
{
    HANDLE probe = CreateMutexA(nullptr, FALSE, "Local\\kvbt_namespace_probe");
    ASSERT_NE(probe, nullptr);
    HANDLE same = OpenMutexA(SYNCHRONIZE, FALSE, "Global\\kvbt_namespace_probe");
    if (same)
        CloseHandle(same);
    CloseHandle(probe);
    if (same)
        GTEST_SKIP() << "Local\\ and Global\\ name the same objects here (Wine has one namespace, and so has "
                        "session 0 on Windows)";
    HANDLE local = CreateMutexA(nullptr, TRUE, "Local\\kvbwatchRegDBLock");
    ASSERT_NE(local, nullptr);
    RemoveDb();
    const ULONGLONG start = GetTickCount64();
    // From another thread, so that this thread's ownership of the session's mutex is not the
    // caller's own.
    UINT result = 0;
    HANDLE thread = CreateThread(nullptr, 0, InstallFromThread, &result, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(WaitForSingleObject(thread, 20000), WAIT_OBJECT_0);
    CloseHandle(thread);
    EXPECT_NE(result, 0u);
    EXPECT_LT(GetTickCount64() - start, 5000u) << "not held off by the session's mutex of that name";
    ReleaseMutex(local);
    CloseHandle(local);
    EXPECT_EQ(Parse(ReadDb()).records.size(), 1u);
    RemoveDb();
}

// A press from a process of lower integrity does not reach a window of a higher one (UIPI
// drops the message); the same press from this level does.
TEST(OnWindows, APressFromLowIntegrityDoesNotReachAHigherWindow)
{
    if (UnderWine())
        GTEST_SKIP() << "Wine has no integrity levels and no UIPI";
    RemoveDb();
    Listener app({"ScannerButton"});
    ASSERT_TRUE(app.ready());
    ASSERT_NE(RegisterLaunchApp(app.window(), "Scan Desk", "C:\\scan.exe", 0), 0u);
    Sleep(1500);   // the registration's own message, if any, has come
    const int ownRegistration = app.Count("ScannerButton");
    const std::string press = "\"" + HelperPath("presser") + "\" name \"Scan Desk\"";
    EXPECT_EQ(RunAtLowIntegrity(press, 20000), 0u) << "the press at low integrity ran";
    Sleep(2000);
    EXPECT_EQ(app.Count("ScannerButton"), ownRegistration) << "no message crossed up from low integrity";
    ToolResult same = RunTool(HelperPath("presser"), "name \"Scan Desk\"", 20000);
    EXPECT_EQ(same.code, 0u);
    EXPECT_TRUE(WaitUntil([&] { return app.Count("ScannerButton") > ownRegistration; }, 5000))
        << "the press from this level is told";
    app.Stop();
    RemoveDb();
}
