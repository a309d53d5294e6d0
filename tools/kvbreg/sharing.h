// SPDX-License-Identifier: MIT
// Whether every user may write the database, how "kvbreg share" lets them, and the
// per-user copy Windows Vista and later make of it when a write is refused.
#pragma once
#include <windows.h>
#include <string>

namespace kvbreg {

// What every process needs of the file: the library opens it to read and to write.
constexpr DWORD kSharedAccess = FILE_GENERIC_READ | FILE_GENERIC_WRITE;

// Whether the ACL lets any user read and write: the built-in Users group, Everyone,
// Authenticated Users or INTERACTIVE hold every right of kSharedAccess, allow and deny
// entries taken in order. A null DACL denies nothing.
bool EveryUserMayWrite(const ACL* dacl);
// The rights those groups hold together by the ACL, allow and deny entries taken in order
// and generic rights mapped to a file's; every right for a null DACL.
DWORD EveryUserRights(const ACL* dacl);

// The DACL "kvbreg share" sets: `current` with one explicit entry more that gives the
// built-in Users group kSharedAccess (inherited entries stay as they are). *out is null
// when every user may write already; otherwise free it with LocalFree.
DWORD BuildSharedDacl(PACL current, PACL* out);

// The file's DACL: known is false (with the error) where it cannot be read, for
// instance on a file system without access rights.
struct FileAccess {
    bool known = false;
    DWORD error = 0;
    bool everyUserMayWrite = false;
};
FileAccess ReadFileAccess(const std::string& path);

// Gives the built-in Users group read and write access to the file, keeping whether it
// inherits from its folder. *changed says whether the DACL was rewritten. ERROR_SUCCESS,
// or what refused it (ERROR_ACCESS_DENIED when not run elevated).
DWORD ShareFile(const std::string& path, bool* changed);

// The trust decision sharing is, in one sentence, as "kvbreg share" says it.
extern const char kShareTrustText[];

// Whether this process runs under Wine, which keeps a file's access rights only as its
// Unix mode bits (owner, group, others): an entry for Users is not kept there.
bool UnderWine();

// Where file virtualization keeps the current user's own copy of `path`:
// %LOCALAPPDATA%\VirtualStore and the path without its drive. "" when there is none to
// name (no drive letter, no local application data folder).
std::string VirtualStorePath(const std::string& path);

} // namespace kvbreg
