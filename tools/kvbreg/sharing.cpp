// SPDX-License-Identifier: MIT
#include "sharing.h"
#include "common/filehandle.h"
#include "common/ownfile.h"
#include <aclapi.h>
#include <shlobj.h>

namespace kvbreg {
namespace {

// The SIDs that stand for every user who logs on.
bool IsEveryUser(PSID sid)
{
    static const WELL_KNOWN_SID_TYPE kEveryUser[] = {WinBuiltinUsersSid, WinWorldSid, WinAuthenticatedUserSid,
                                                      WinInteractiveSid};
    for (WELL_KNOWN_SID_TYPE type : kEveryUser)
        if (IsWellKnownSid(sid, type))
            return true;
    return false;
}

} // namespace

const char kShareTrustText[] =
    "sharing is a trust decision: once the list is shared, every user of this machine may set what a press "
    "starts for every other user, an administrator included, so it suits a machine whose users trust each other; "
    "without it, setup programs (run elevated) keep the list";

bool UnderWine()
{
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

DWORD EveryUserRights(const ACL* dacl)
{
    if (!dacl)
        return FILE_ALL_ACCESS;
    GENERIC_MAPPING mapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
    DWORD allowed = 0, denied = 0;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(const_cast<ACL*>(dacl), i, &ace))
            break;
        const ACE_HEADER* header = static_cast<const ACE_HEADER*>(ace);
        // An inherit-only entry is for the children of a folder, not for the file.
        if (header->AceFlags & INHERIT_ONLY_ACE)
            continue;
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE && header->AceType != ACCESS_DENIED_ACE_TYPE)
            continue;
        // Both types have the same layout: header, mask, then the SID.
        ACCESS_ALLOWED_ACE* entry = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        if (!IsEveryUser(reinterpret_cast<PSID>(&entry->SidStart)))
            continue;
        DWORD mask = entry->Mask;
        MapGenericMask(&mask, &mapping);
        if (header->AceType == ACCESS_ALLOWED_ACE_TYPE)
            allowed |= mask & ~denied;
        else
            denied |= mask & ~allowed;
    }
    return allowed;
}

bool EveryUserMayWrite(const ACL* dacl)
{
    return (EveryUserRights(dacl) & kSharedAccess) == kSharedAccess;
}

DWORD BuildSharedDacl(PACL current, PACL* out)
{
    *out = nullptr;
    if (EveryUserMayWrite(current))
        return ERROR_SUCCESS;
    BYTE users[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof users;
    if (!CreateWellKnownSid(WinBuiltinUsersSid, nullptr, users, &size))
        return GetLastError();
    EXPLICIT_ACCESS_A entry = {};
    entry.grfAccessPermissions = kSharedAccess;
    entry.grfAccessMode = GRANT_ACCESS;   // joined with what Users may do already
    entry.grfInheritance = NO_INHERITANCE;
    entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    entry.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
    entry.Trustee.ptstrName = reinterpret_cast<LPSTR>(users);
    return SetEntriesInAclA(1, &entry, current, out);
}

FileAccess ReadFileAccess(const std::string& path)
{
    FileAccess access;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    access.error = GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                         &dacl, nullptr, &sd);
    if (access.error == ERROR_SUCCESS) {
        access.known = true;
        access.everyUserMayWrite = EveryUserMayWrite(dacl);
    }
    LocalFree(sd);
    return access;
}

DWORD ShareFile(const std::string& path, bool* changed)
{
    *changed = false;
    // `share` runs elevated: an entry for Users on whatever a link leads to would open
    // that file to every user. Only the plain file of ours is shared, held meanwhile
    // without sharing delete, so that no link can take its name before its rights change.
    kvb::FileHandle pinned(kvb::OpenOwnFile(path.c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE));
    if (!pinned.valid())
        return GetLastError();
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    DWORD error = GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                        &dacl, nullptr, &sd);
    PACL shared = nullptr;
    if (error == ERROR_SUCCESS)
        error = BuildSharedDacl(dacl, &shared);
    if (error == ERROR_SUCCESS && shared) {
        // The entries the file inherits from the Windows directory are the system's to
        // keep: a file that inherits goes on inheriting, one that does not stays so.
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        bool isProtected = GetSecurityDescriptorControl(sd, &control, &revision) && (control & SE_DACL_PROTECTED);
        SECURITY_INFORMATION what = DACL_SECURITY_INFORMATION |
                                    (isProtected ? PROTECTED_DACL_SECURITY_INFORMATION
                                                 : UNPROTECTED_DACL_SECURITY_INFORMATION);
        error = SetNamedSecurityInfoA(const_cast<LPSTR>(path.c_str()), SE_FILE_OBJECT, what, nullptr, nullptr,
                                      shared, nullptr);
        *changed = error == ERROR_SUCCESS;
        LocalFree(shared);
    }
    LocalFree(sd);
    return error;
}

std::string VirtualStorePath(const std::string& path)
{
    char local[MAX_PATH];
    bool hasDrive = path.size() > 2 && path[1] == ':' && path[2] == '\\';
    if (!hasDrive || FAILED(SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, local)))
        return "";
    return std::string(local) + "\\VirtualStore" + path.substr(2);
}

} // namespace kvbreg
