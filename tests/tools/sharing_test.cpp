// SPDX-License-Identifier: MIT
// The access rights "kvbreg share" asks for, checked where they are built: Wine keeps a
// file's DACL only as Unix mode bits, so they cannot be read back whole from a file.
#include "sharing.h"
#include <gtest/gtest.h>
#include <sddl.h>
#include <shlobj.h>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace kvbreg;

namespace {

// A DACL from its SDDL text, freed with the test.
class Dacl {
public:
    explicit Dacl(const char* sddl)
    {
        BOOL present = FALSE, defaulted = FALSE;
        EXPECT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &sd_, nullptr)) << sddl;
        EXPECT_TRUE(GetSecurityDescriptorDacl(sd_, &present, &acl_, &defaulted));
    }
    ~Dacl() { LocalFree(sd_); }
    Dacl(const Dacl&) = delete;
    Dacl& operator=(const Dacl&) = delete;
    PACL get() const { return acl_; }
private:
    PSECURITY_DESCRIPTOR sd_ = nullptr;
    PACL acl_ = nullptr;
};

// Each entry as "type flags mask sid": A allow, D deny; flags and mask in hex.
std::vector<std::string> Entries(PACL acl)
{
    std::vector<std::string> entries;
    for (DWORD i = 0; acl && i < acl->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(acl, i, &ace))
            break;
        auto* entry = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        char* sid = nullptr;
        ConvertSidToStringSidA(&entry->SidStart, &sid);
        char text[128];
        snprintf(text, sizeof text, "%s %02x %08lx %s", entry->Header.AceType == ACCESS_DENIED_ACE_TYPE ? "D" : "A",
                 entry->Header.AceFlags, static_cast<unsigned long>(entry->Mask), sid ? sid : "?");
        LocalFree(sid);
        entries.push_back(text);
    }
    return entries;
}

TEST(Sharing, WhoMayWrite)
{
    struct Case { const char* sddl; bool want; } cases[] = {
        {"D:(A;;FA;;;WD)", true},                     // Everyone, full control
        {"D:(A;;0x12019f;;;BU)", true},               // Users, read and write
        {"D:(A;;GA;;;AU)", true},                     // Authenticated Users, generic all
        {"D:(A;;FRFW;;;IU)", true},                   // INTERACTIVE
        {"D:(A;;FR;;;BU)(A;;FW;;;BU)", true},         // two entries together
        {"D:(A;;FR;;;BU)", false},                    // read only
        {"D:(A;;FA;;;BA)(A;;FA;;;SY)", false},        // administrators and the system only
        {"D:(D;;FW;;;BU)(A;;FA;;;BU)", false},        // a deny entry first wins
        {"D:(A;;FA;;;BU)(D;;FW;;;BU)", true},         // ... and one after an allow does not
        {"D:(A;OICIIO;FA;;;BU)", false},              // for a folder's children only
        {"D:", false},                                // an empty DACL grants nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sddl);
        Dacl dacl(c.sddl);
        EXPECT_EQ(EveryUserMayWrite(dacl.get()), c.want);
    }
    EXPECT_TRUE(EveryUserMayWrite(nullptr)) << "a null DACL grants everything";
}

TEST(Sharing, ShareAddsOneExplicitEntryForUsersAndKeepsTheRest)
{
    // A file in the Windows directory: everything inherited, Users may read.
    const std::vector<std::string> inherited = {"A 10 001f01ff S-1-5-18", "A 10 001f01ff S-1-5-32-544",
                                                "A 10 001200a9 S-1-5-32-545"};
    Dacl windowsFile("D:AI(A;ID;FA;;;SY)(A;ID;FA;;;BA)(A;ID;0x1200a9;;;BU)");
    ASSERT_EQ(Entries(windowsFile.get()), inherited);
    PACL shared = nullptr;
    ASSERT_EQ(BuildSharedDacl(windowsFile.get(), &shared), static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_NE(shared, nullptr);
    std::vector<std::string> want = {"A 00 0012019f S-1-5-32-545"};   // FILE_GENERIC_READ | FILE_GENERIC_WRITE
    want.insert(want.end(), inherited.begin(), inherited.end());
    EXPECT_EQ(Entries(shared), want);
    EXPECT_TRUE(EveryUserMayWrite(shared));

    // Run again on what it set: nothing more to add.
    PACL again = reinterpret_cast<PACL>(1);
    EXPECT_EQ(BuildSharedDacl(shared, &again), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(again, nullptr);
    LocalFree(shared);

    // Beside an explicit read-only entry for Users (Windows joins the two; Wine keeps both).
    Dacl readOnly("D:P(A;;FA;;;BA)(A;;FR;;;BU)");
    ASSERT_EQ(BuildSharedDacl(readOnly.get(), &shared), static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_NE(shared, nullptr);
    std::vector<std::string> entries = Entries(shared);
    EXPECT_TRUE(EveryUserMayWrite(shared));
    EXPECT_NE(std::find(entries.begin(), entries.end(), "A 00 001f01ff S-1-5-32-544"), entries.end());
    EXPECT_NE(std::find(entries.begin(), entries.end(), "A 00 0012019f S-1-5-32-545"), entries.end());
    LocalFree(shared);

    // Where every user may write already, nothing is built.
    for (const char* sddl : {"D:(A;;FA;;;WD)", "D:AI(A;;0x12019f;;;BU)(A;ID;FA;;;BA)"}) {
        SCOPED_TRACE(sddl);
        Dacl open(sddl);
        PACL none = reinterpret_cast<PACL>(1);
        EXPECT_EQ(BuildSharedDacl(open.get(), &none), static_cast<DWORD>(ERROR_SUCCESS));
        EXPECT_EQ(none, nullptr);
    }
}

TEST(Sharing, VirtualStorePath)
{
    char local[MAX_PATH];
    ASSERT_TRUE(SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, local)));
    EXPECT_EQ(VirtualStorePath("C:\\WINDOWS\\AUTOLNCH.REG"), std::string(local) + "\\VirtualStore\\WINDOWS\\AUTOLNCH.REG");
    EXPECT_EQ(VirtualStorePath("D:\\AUTOLNCH.REG"), std::string(local) + "\\VirtualStore\\AUTOLNCH.REG");
    EXPECT_EQ(VirtualStorePath("\\\\server\\share\\AUTOLNCH.REG"), "");
}

} // namespace
