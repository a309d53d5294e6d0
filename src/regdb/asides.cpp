// SPDX-License-Identifier: MIT
#include "regdb/asides.h"
#include "common/trace.h"
#include "regdb/ownfile.h"
#include "regdb/regpath.h"

namespace kvb {
namespace {

constexpr int kHexDigits = 8;
constexpr int kAsideSuffixChars = 2 * kHexDigits + 1;   // "<process>-<number>"
constexpr char kBaseName[] = "AUTOLNCH.";
constexpr int kBaseChars = sizeof kBaseName - 1;
// A few names in turn: one that is there already (a link another program put there, or
// an aside of a process whose id came back) is left alone.
constexpr int kAsideNameTries = 4;
constexpr DWORD kAsideAccess = GENERIC_READ | GENERIC_WRITE | WRITE_DAC | DELETE;

const char* const kEarlierSpares[] = {"AUTOLNCH.NEW", "AUTOLNCH.OLD"};

char HexDigit(DWORD value)
{
    return "0123456789ABCDEF"[value & 0xF];
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

void AsideName(DWORD process, DWORD number, char (&name)[kBaseChars + kAsideSuffixChars + 1])
{
    CopyMemory(name, kBaseName, kBaseChars);
    char* out = name + kBaseChars;
    const DWORD ids[] = {process, number};
    for (int i = 0; i < 2; ++i) {
        if (i)
            *out++ = '-';
        for (int shift = 28; shift >= 0; shift -= 4)
            *out++ = HexDigit(ids[i] >> shift);
    }
    *out = '\0';
}

// A plain file that no other name shares: its attributes are its own to change.
bool HasOneNameOnly(const char* path)
{
    HANDLE h = CreateFileA(path, 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD attributes = 0, names = 0;
    bool one = AttributesAndNames(h, attributes, names) && names == 1 && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    CloseHandle(h);
    return one;
}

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
        char name[kBaseChars + kAsideSuffixChars + 1];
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

bool IsAsideName(const char* fileName, DWORD* processId)
{
    if (CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, fileName, kBaseChars, kBaseName, kBaseChars) != CSTR_EQUAL ||
        lstrlenA(fileName) != kBaseChars + kAsideSuffixChars)
        return false;
    const char* suffix = fileName + kBaseChars;
    DWORD process = 0;
    for (int i = 0; i < kAsideSuffixChars; ++i) {
        if (i == kHexDigits) {
            if (suffix[i] != '-')
                return false;
            continue;
        }
        int digit = HexValue(suffix[i]);
        if (digit < 0)
            return false;
        if (i < kHexDigits)
            process = process << 4 | static_cast<DWORD>(digit);
    }
    if (processId)
        *processId = process;
    return true;
}

bool ProcessRuns(DWORD processId)
{
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED;
    bool runs = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return runs;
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
        bool stale = IsAsideName(found.cFileName, &process)
                         ? process == GetCurrentProcessId() || !ProcessRuns(process)
                         : false;
        for (const char* spare : kEarlierSpares)
            stale = stale || lstrcmpiA(found.cFileName, spare) == 0;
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
        // A spare may carry the read-only attribute of the file it was; a link (or a
        // second name) goes as a name alone and leaves what it names as it is.
        if (!DeleteFileA(path) && GetLastError() == ERROR_ACCESS_DENIED && HasOneNameOnly(path) &&
            SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL))
            DeleteFileA(path);
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

} // namespace kvb
