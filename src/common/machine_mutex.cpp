// SPDX-License-Identifier: MIT
#include "common/machine_mutex.h"
#include "common/system_calls.h"
#include "common/trace.h"

namespace kvb {
namespace {

constexpr DWORD kTakeRights = SYNCHRONIZE | MUTEX_MODIFY_STATE;

// The names the system answers for when it has no "Global\\" namespace (before
// terminal services, and the Windows 9x family).
bool NoGlobalNamespace(DWORD error)
{
    return error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME || error == ERROR_BAD_PATHNAME;
}

// Creates the mutex with a DACL that lets Everyone take it; where the system keeps no
// security (the 9x family) with none.
HANDLE CreateOpenMutex(const char* name)
{
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    PSID everyone = nullptr;
    BYTE aclBytes[128];
    SECURITY_DESCRIPTOR sd;
    SECURITY_ATTRIBUTES sa = {sizeof sa, &sd, FALSE};
    PACL acl = reinterpret_cast<PACL>(aclBytes);
    bool secured = AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone) &&
                   InitializeAcl(acl, sizeof aclBytes, ACL_REVISION) &&
                   AddAccessAllowedAce(acl, ACL_REVISION, kTakeRights, everyone) &&
                   InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION) &&
                   SetSecurityDescriptorDacl(&sd, TRUE, acl, FALSE);
    HANDLE h = CreateMutexA(secured ? &sa : nullptr, FALSE, name);
    DWORD error = GetLastError();
    if (everyone)
        FreeSid(everyone);
    SetLastError(error);
    return h;
}

HANDLE OpenOrCreate(const char* name)
{
    HANDLE h = CreateOpenMutex(name);
    // Created by a process of other rights: opening it asks for all access, which its
    // DACL does not grant; taking it needs only these.
    if (!h && GetLastError() == ERROR_ACCESS_DENIED)
        h = OpenMutexA(kTakeRights, FALSE, name);
    return h;
}

} // namespace

HANDLE OpenMachineMutex(const char* globalName, const char* localName)
{
    HANDLE h = OpenOrCreate(globalName);
    DWORD error = h ? 0 : GetLastError();
    // Only a system without the namespace has one lock per name without it. A global name
    // taken by another kind of object (an event, a section: another program's, by mistake
    // or on purpose) is no lock at all: a session's lock beside it would be a second one,
    // which the processes that start after that object ends would not share.
    if (!h && NoGlobalNamespace(error)) {
        h = OpenOrCreate(localName);
        error = h ? 0 : GetLastError();
    }
    if (!h && error == ERROR_INVALID_HANDLE)
        TraceError("kvbreg32: the machine-wide lock's name is taken by another kind of object (error %lu); "
                   "nothing is stored without the lock\n",
                   error);
    else if (!h)
        TraceError("kvbreg32: no lock object can be had (error %lu); nothing is stored without it\n", error);
    return h;
}

HANDLE KeptMachineMutex::Get()
{
    if (!h_) {
        HANDLE opened = OpenMachineMutex(globalName_, localName_);
        if (opened && InterlockedCompareExchangePointer(reinterpret_cast<PVOID volatile*>(&h_), opened, nullptr) !=
                          nullptr)
            CloseHandle(opened);   // another thread of this process was first
    }
    return h_;
}

void KeptMachineMutex::Close()
{
    HANDLE h = InterlockedExchangePointer(reinterpret_cast<PVOID volatile*>(&h_), nullptr);
    if (h)
        CloseHandle(h);
}

MutexHold::MutexHold(HANDLE mutex, DWORD waitMs) : mutex_(mutex), owned_(false), timedOut_(false)
{
    if (mutex_)
        TakeWaitResult(WaitForSingleObject(mutex_, waitMs));
}

MutexHold::MutexHold(MutexHold& before, HANDLE mutex, DWORD waitMs) : mutex_(mutex), owned_(false), timedOut_(false)
{
    auto signalAndWait = Optional().signalObjectAndWait;
    if (mutex_ && before.owned_ && signalAndWait) {
        DWORD wait = signalAndWait(before.mutex_, mutex_, waitMs, FALSE);
        // WAIT_FAILED may come before the release (the call refused) or after it (the wait
        // failed): a second release of a mutex let go fails and changes nothing.
        if (wait == WAIT_FAILED) {
            DWORD error = GetLastError();
            ReleaseMutex(before.mutex_);
            SetLastError(error);
        }
        before.owned_ = false;
        TakeWaitResult(wait);
        return;
    }
    if (before.owned_)
        ReleaseMutex(before.mutex_);
    before.owned_ = false;
    if (mutex_)
        TakeWaitResult(WaitForSingleObject(mutex_, waitMs));
}

void MutexHold::TakeWaitResult(DWORD wait)
{
    owned_ = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
    timedOut_ = wait == WAIT_TIMEOUT;
    if (wait == WAIT_FAILED)
        TraceError("kvbreg32: the wait for a lock failed (error %lu); nothing is stored\n", GetLastError());
}

MutexHold::~MutexHold()
{
    if (owned_)
        ReleaseMutex(mutex_);
}

} // namespace kvb
