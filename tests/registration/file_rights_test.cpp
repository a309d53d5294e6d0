// SPDX-License-Identifier: MIT
// A removal keeps what a setup program gave the file: its attributes and a DACL that
// lets every user write it, whether the new contents are moved over the file or written
// where it is. (Wine keeps a DACL as the file's mode bits: Everyone is "other".)
#include "kvbreg32.h"
#include "support/files.h"
#include "support/processes.h"
#include "support/same_db.h"
#include "support/test_main.h"
#include <gtest/gtest.h>
#include <vector>

using namespace kt;

namespace {

constexpr DWORD kSetupAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
constexpr DWORD kLookedAt = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                            FILE_ATTRIBUTE_READONLY;

// Lets Everyone read and write the file, as a setup program does for standard users.
bool LetEveryoneWrite(const std::string& path)
{
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    PSID everyone = nullptr;
    if (!AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone))
        return false;
    BYTE aclBytes[256];
    PACL acl = reinterpret_cast<PACL>(aclBytes);
    SECURITY_DESCRIPTOR sd;
    bool ok = InitializeAcl(acl, sizeof aclBytes, ACL_REVISION) &&
              AddAccessAllowedAce(acl, ACL_REVISION, FILE_GENERIC_READ | FILE_GENERIC_WRITE, everyone) &&
              InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION) &&
              SetSecurityDescriptorDacl(&sd, TRUE, acl, FALSE) &&
              SetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, &sd);
    FreeSid(everyone);
    return ok;
}

// Whether the file's DACL lets Everyone write its data.
bool EveryoneMayWrite(const std::string& path)
{
    std::vector<BYTE> sd;
    PACL acl = nullptr;
    if (!ReadFileDacl(path, sd, acl))
        return false;
    if (!acl)
        return true;   // no DACL: everyone may do anything
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    PSID everyone = nullptr;
    AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone);
    bool writes = false;
    for (DWORD i = 0; i < acl->AceCount; ++i) {
        ACCESS_ALLOWED_ACE* ace = nullptr;
        if (GetAce(acl, i, reinterpret_cast<void**>(&ace)) && ace->Header.AceType == ACCESS_ALLOWED_ACE_TYPE &&
            EqualSid(&ace->SidStart, everyone) && (ace->Mask & (FILE_WRITE_DATA | GENERIC_WRITE | GENERIC_ALL)))
            writes = true;
    }
    FreeSid(everyone);
    return writes;
}

} // namespace

// Holds the file open as a reader that does not share deletion does (an earlier version
// of the library, or another program), so that a removal cannot move a new file over it
// and rewrites it where it is. args: EVENT
KT_CHILD(holdshared)
{
    if (argc < 1)
        return 120;
    HANDLE file = CreateFileA(RegDbPath().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 121;
    HANDLE holding = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[0]);
    SetEvent(holding);
    Sleep(60000);
    CloseHandle(file);
    return 0;
}

TEST(FileRights, ARemovalKeepsTheAttributesAndTheDacl)
{
    struct Case { const char* name; bool heldOpen; } cases[] = {
        {"the new file replaces the old", false},
        {"rewritten in place, the file held open", true},
    };
    const std::string path = RegDbPath();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        WriteDb(MakeDb(PrefsImage{}, {{"Scan Desk", "C:\\scan.exe"}, {"Photo Tool", "C:\\photo.exe"}}));
        ASSERT_TRUE(LetEveryoneWrite(path));
        ASSERT_TRUE(SetFileAttributesA(path.c_str(), kSetupAttributes));
        ASSERT_TRUE(EveryoneMayWrite(path)) << "the DACL as set";

        Process holder;
        HANDLE holding = CreateEventA(nullptr, TRUE, FALSE, "kvbt_rights_holding");
        if (c.heldOpen) {
            holder = StartSelf("holdshared", "kvbt_rights_holding");
            ASSERT_EQ(WaitForSingleObject(holding, 20000), WAIT_OBJECT_0) << "the file was never held";
        }
        EXPECT_TRUE(UnregisterLaunchApp("Scan Desk"));
        holder.Kill();
        CloseHandle(holding);

        DbView db = Parse(ReadDb());
        ASSERT_EQ(db.records.size(), 1u) << "the record was removed";
        EXPECT_EQ(db.records[0].name, "Photo Tool");
        EXPECT_EQ(GetFileAttributesA(path.c_str()) & kLookedAt, kSetupAttributes) << "the attributes";
        EXPECT_TRUE(EveryoneMayWrite(path)) << "every user may still write it";
    }
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveDb();
}

// A second name of the database in another folder (which any user who may write the
// file can make) stops no write: each call does its work in the file, as without it.
TEST(FileRights, ADatabaseWithASecondNameElsewhereIsWritten)
{
    const std::string path = RegDbPath(), folder = "C:\\kvbt_elsewhere", link = folder + "\\other.dat";
    CreateDirectoryA(folder.c_str(), nullptr);
    struct Case { const char* name; bool (*call)(); } cases[] = {
        {"an installation", [] { return InstallLaunchApp("New Tool", "C:\\new.exe") != 0; }},
        {"a change of the polling state", [] { return SetPollingState(0) != FALSE; }},
        {"a removal", [] { return UnregisterLaunchApp("Scan Desk") != FALSE; }},
    };
    const Bytes before = MakeDb(PrefsImage{}, {{"Scan Desk", "C:\\scan.exe"}, {"Photo Tool", "C:\\photo.exe"}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteIfPresent(link);
        WriteDb(before);
        ASSERT_TRUE(c.call()) << "the call without the second name";
        const Bytes wanted = ReadDb();
        ASSERT_FALSE(SameDb(wanted, before));
        WriteDb(before);
        ASSERT_TRUE(CreateHardLinkA(link.c_str(), path.c_str(), nullptr)) << GetLastError();
        EXPECT_TRUE(c.call()) << "the call says it stored nothing";
        EXPECT_TRUE(SameDb(ReadDb(), wanted)) << "the call's work, as without the second name";
        DeleteIfPresent(link);
    }
    for (const char* name : {"Scan Desk", "Photo Tool", "New Tool"})
        UnregisterLaunchApp(name);
    RemoveDirectoryA(folder.c_str());
    RemoveDb();
}

