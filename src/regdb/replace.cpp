// SPDX-License-Identifier: MIT
#include "regdb/replace.h"
#include "common/io_retry.h"
#include "common/ownfile.h"
#include "common/system_calls.h"
#include "regdb/regpath.h"

namespace kvb {
namespace {

// A refused replace is tried again for a moment only: a reader of an earlier version of
// the library (which did not share delete) holds the file for a moment, and on Windows
// before 10 any reader's open handle refuses it so; a program that holds it longer, a
// read-only database or a folder that takes no new names are left to the rewrite in place.
constexpr DWORD kReplacePatienceMs = 100;

using SetFileInformationByHandleFn = decltype(OptionalCalls::setFileInformationByHandle);

// The attributes a file keeps through a replace.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The attributes first: the DACL copied may not let this process change them. They are
// set whenever they differ, none included. By handle where the system can (the files are
// open already), else by name.
bool TakeAttributesOf(HANDLE from, HANDLE to, const char* fromPath, const char* toPath)
{
    auto query = Optional().getFileInformationByHandleEx;
    auto change = Optional().setFileInformationByHandle;
    if (query && change) {
        FILE_BASIC_INFO old = {}, aside = {};
        if (!query(from, FileBasicInfo, &old, sizeof old) || !query(to, FileBasicInfo, &aside, sizeof aside))
            return false;
        DWORD wanted = old.FileAttributes & kKeptAttributes;
        if ((aside.FileAttributes & kKeptAttributes) == wanted)
            return true;
        FILE_BASIC_INFO attributesOnly = {};   // times of 0 are left as they are
        attributesOnly.FileAttributes = wanted ? wanted : FILE_ATTRIBUTE_NORMAL;
        return change(to, FileBasicInfo, &attributesOnly, sizeof attributesOnly) != FALSE;
    }
    DWORD attributes = GetFileAttributesA(fromPath);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    DWORD wanted = attributes & kKeptAttributes;
    DWORD current = GetFileAttributesA(toPath);
    return (current != INVALID_FILE_ATTRIBUTES && (current & kKeptAttributes) == wanted) ||
           SetFileAttributesA(toPath, wanted ? wanted : FILE_ATTRIBUTE_NORMAL);
}

// Once refused as unknown, the Windows 10 form is not asked for again in this process.
volatile LONG g_noRenameEx;

bool RenameOverDbByHandle(SetFileInformationByHandleFn rename, HANDLE aside, RenameRequest& request)
{
    if (!g_noRenameEx) {
        request.Flags = kRenameReplaceIfExists | kRenamePosixSemantics;
        if (rename(aside, kFileRenameInfoEx, &request, sizeof request))
            return true;
        DWORD error = GetLastError();
        if (error != ERROR_INVALID_PARAMETER && error != ERROR_NOT_SUPPORTED && error != ERROR_INVALID_FUNCTION &&
            error != ERROR_CALL_NOT_IMPLEMENTED)
            return false;
        InterlockedExchange(&g_noRenameEx, TRUE);
    }
    request.Flags = 0;
    request.ReplaceIfExists = TRUE;
    return rename(aside, FileRenameInfo, &request, sizeof request) != FALSE;
}

// By the aside's own handle where the system can (Vista and later), so that it is not
// looked up by name again; else by name once the handle is closed. (For a rename on one
// volume MOVEFILE_WRITE_THROUGH changes nothing: it is about moves made as a copy.)
bool MoveOnce(FileHandle& aside, const char* asidePath)
{
    auto rename = Optional().setFileInformationByHandle;
    if (rename && aside.valid()) {
        RenameRequest request = {};
        int chars = MultiByteToWideChar(CP_ACP, 0, RegPath(), -1, request.FileName, MAX_PATH);
        if (chars <= 1)
            return false;
        request.FileNameLength = static_cast<DWORD>((chars - 1) * sizeof(WCHAR));
        return RenameOverDbByHandle(rename, aside.get(), request);
    }
    aside.Close();
    return MoveFileExA(asidePath, RegPath(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

} // namespace

bool TakeRightsOf(HANDLE db, HANDLE aside, const char* asidePath)
{
    return TakeAttributesOf(db, aside, RegPath(), asidePath) && TakeDaclOf(db, aside);
}

bool MoveOverDb(FileHandle& aside, const char* asidePath, const Deadline& deadline)
{
    IoRetry retry(deadline.LeftMs(), kReplacePatienceMs);
    bool moved = MoveOnce(aside, asidePath);
    while (!moved && retry.Again(GetLastError()))
        moved = MoveOnce(aside, asidePath);
    if (!moved)
        retry.TraceGivenUp("the replace of the database keeps being refused", GetLastError(),
                           "; it is rewritten in place");
    aside.Close();
    return moved;
}

} // namespace kvb
