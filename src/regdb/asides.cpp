// SPDX-License-Identifier: MIT
#include "regdb/asides.h"
#include "common/ownfile.h"
#include "common/trace.h"
#include "regdb/regpath.h"

namespace kvb {
namespace {

// A few names in turn: one that is there already (a link another program put there, or
// an aside of a process whose id came back) is left alone.
constexpr int kAsideNameTries = 4;
constexpr DWORD kAsideAccess = GENERIC_READ | GENERIC_WRITE | WRITE_DAC | DELETE;

// Whether deleting the name deletes the name alone. Under Wine a host's symbolic link
// opens as the file it names, and DeleteFileA deletes that file and leaves the link; on
// Windows the link itself is opened here, and deleting it deletes the link.
bool DeletesAsAName(const char* path)
{
    HANDLE h = CreateFileA(path, 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    bool itself = ReachedAsItself(h, path);
    CloseHandle(h);
    return itself;
}

} // namespace

HANDLE CreateAside(char (&path)[MAX_PATH])
{
    for (int attempt = 0; attempt < kAsideNameTries; ++attempt) {
        char name[kAsideNameSize];
        AsideName(GetCurrentProcessId(), GetCurrentThreadId() + (static_cast<DWORD>(attempt) << 24), name);
        if (!BesideRegPath(name, path, sizeof path))
            return INVALID_HANDLE_VALUE;
        HANDLE h = CreateOwnFile(path, kAsideAccess);
        if (h != INVALID_HANDLE_VALUE)
            return h;
        DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS) {
            TraceError("kvbreg32: no file can be made beside the database (error %lu)\n", error);
            return h;
        }
    }
    TraceError("kvbreg32: every name for a file beside the database is taken (error %lu)\n", ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
}

bool DeleteAside(const char* path)
{
    if (DeleteFileA(path))
        return true;
    return GetLastError() == ERROR_ACCESS_DENIED && SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL) &&
           DeleteFileA(path);
}

void DropStaleAsides(const RegDbLock& held)
{
    if (!held.owned())
        return;
    char pattern[MAX_PATH];
    if (!BesideRegPath("AUTOLNCH.*", pattern, sizeof pattern))
        return;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        DWORD process = 0;
        // This process builds an aside only under the lock, which this thread holds now:
        // one of its own is what an earlier call left when its delete was refused.
        bool stale = IsAsideName(found.cFileName, &process) &&
                     (process == GetCurrentProcessId() || !ProcessRuns(process));
        char path[MAX_PATH];
        if (!stale || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
            !BesideRegPath(found.cFileName, path, sizeof path))
            continue;
        // A link another program put there to some other file: deleting it could delete
        // that file, so it stays; no call of ours opens it.
        if (!DeletesAsAName(path)) {
            OutputDebugStringA("kvbreg32: a name beside the database links to another file; it is left alone\n");
            continue;
        }
        DeleteAside(path);
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

} // namespace kvb
