// SPDX-License-Identifier: MIT
#include "support/shared_objects.h"
#include <vector>

namespace kt {

// Reaches the named event and mutexes from the test side, each function opening its own handle by
// name. The two event functions close theirs before returning, while the two lock functions pass
// an open handle to the caller, who must close it. EveryoneMayTake reads back the kind of DACL
// that CreateLockOfOtherRights builds.
UINT ScannerButton()
{
    return RegisterWindowMessageA("ScannerButton");
}

bool LaunchEventSignalled()
{
    // Opening instead of creating keeps the check from bringing the event into being; a missing
    // event counts as not signalled.
    HANDLE event = OpenEventA(SYNCHRONIZE, FALSE, kLaunchEventName);
    // The event is manual reset, so this wait leaves a waiting press in place.
    bool signalled = event && WaitForSingleObject(event, 1) == WAIT_OBJECT_0;
    if (event)
        CloseHandle(event);
    return signalled;
}

bool ResetLaunchEvent()
{
    HANDLE event = OpenEventA(EVENT_MODIFY_STATE, FALSE, kLaunchEventName);
    if (!event)
        return false;
    ResetEvent(event);
    CloseHandle(event);
    return true;
}

HANDLE OpenSharedLock(const char* name)
{
    // For an existing mutex CreateMutexA asks for full access, which a narrower DACL refuses; the
    // retry asks only for the rights to take it.
    HANDLE lock = CreateMutexA(nullptr, FALSE, name);
    // Made by the library with its DACL, which grants no more than taking it.
    if (!lock && GetLastError() == ERROR_ACCESS_DENIED)
        lock = OpenMutexA(kLockTakeRights, FALSE, name);
    return lock;
}

HANDLE CreateLockOfOtherRights(const char* name, BOOL owned)
{
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    PSID everyone = nullptr;
    BYTE aclBytes[128];
    PACL acl = reinterpret_cast<PACL>(aclBytes);
    SECURITY_DESCRIPTOR sd;
    SECURITY_ATTRIBUTES sa = {sizeof sa, &sd, FALSE};
    bool secured = AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone) &&
                   InitializeAcl(acl, sizeof aclBytes, ACL_REVISION) &&
                   AddAccessAllowedAce(acl, ACL_REVISION, kLockTakeRights, everyone) &&
                   InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION) &&
                   SetSecurityDescriptorDacl(&sd, TRUE, acl, FALSE);
    HANDLE lock = secured ? CreateMutexA(&sa, owned, name) : nullptr;
    // CreateMutexA also succeeds on an existing name, ignoring the DACL and `owned`, so that
    // handle is given up. The error must be read before another call can change it.
    if (lock && GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(lock);
        lock = nullptr;
    }
    if (everyone)
        FreeSid(everyone);
    return lock;
}

bool EveryoneMayTake(HANDLE lock)
{
    DWORD need = 0;
    // This call has no buffer and only fetches the size needed.
    GetKernelObjectSecurity(lock, DACL_SECURITY_INFORMATION, nullptr, 0, &need);
    std::vector<BYTE> sd(need ? need : 1);
    BOOL present = FALSE, defaulted = FALSE;
    PACL acl = nullptr;
    if (!need || !GetKernelObjectSecurity(lock, DACL_SECURITY_INFORMATION, sd.data(), need, &need) ||
        !GetSecurityDescriptorDacl(sd.data(), &present, &acl, &defaulted) || !present || !acl)
        return false;
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    PSID everyone = nullptr;
    if (!AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone))
        return false;
    DWORD rights = 0;
    for (DWORD i = 0; i < acl->AceCount; ++i) {
        ACCESS_ALLOWED_ACE* ace = nullptr;
        if (GetAce(acl, i, reinterpret_cast<void**>(&ace)) && ace->Header.AceType == ACCESS_ALLOWED_ACE_TYPE &&
            EqualSid(&ace->SidStart, everyone))
            rights |= ace->Mask;
    }
    FreeSid(everyone);
    // Rights gathered from several entries count together, but both bits are needed: SYNCHRONIZE
    // alone gives 0x100000, short of 0x100001.
    return (rights & kLockTakeRights) == kLockTakeRights;
}

} // namespace kt
