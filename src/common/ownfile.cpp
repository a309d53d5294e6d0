// SPDX-License-Identifier: MIT
#include "common/ownfile.h"
#include "common/system_calls.h"

namespace kvb {
namespace {

// Vista and later; an older system is trusted by the file's attributes alone.
using GetFinalPathFn = decltype(OptionalCalls::getFinalPathNameByHandleW);

constexpr DWORD kLongPath = MAX_PATH + 8;   // the resolved form adds "\\?\" in front

bool FinalPath(GetFinalPathFn call, HANDLE h, WCHAR (&out)[kLongPath])
{
    DWORD n = call(h, out, kLongPath, 0);
    return n > 0 && n < kLongPath;
}

// The folder's resolved path, asked for once per process: every file of ours lies in the
// one Windows directory, and resolving it costs an open. The folder stays open from then
// on: the time it last changed says whether any name in it was made, removed or renamed.
char g_folder[MAX_PATH];
WCHAR g_resolvedFolder[kLongPath];
HANDLE g_folderHandle = INVALID_HANDLE_VALUE;
volatile LONG g_folderState;   // 0 not asked, 1 published, 2 being published

bool ResolveFolder(GetFinalPathFn call, const char* folder, WCHAR (&out)[kLongPath])
{
    if (g_folderState == 1 && lstrcmpiA(g_folder, folder) == 0) {
        CopyMemory(out, g_resolvedFolder, sizeof out);
        return true;
    }
    HANDLE dir = CreateFileA(folder, 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (dir == INVALID_HANDLE_VALUE)
        return false;
    bool resolved = FinalPath(call, dir, out);
    if (resolved && lstrlenA(folder) < MAX_PATH && InterlockedCompareExchange(&g_folderState, 2, 0) == 0) {
        lstrcpynA(g_folder, folder, MAX_PATH);
        CopyMemory(g_resolvedFolder, out, sizeof out);
        g_folderHandle = dir;
        dir = INVALID_HANDLE_VALUE;
        InterlockedExchange(&g_folderState, 1);
    }
    if (dir != INVALID_HANDLE_VALUE)
        CloseHandle(dir);
    return resolved;
}

// The folder of `path` without its last backslash ("C:\" for a drive's root), and where
// the name in it begins; false when the path has no folder that fits.
bool SplitPath(const char* path, char (&folder)[MAX_PATH], int& nameAt)
{
    int slash = lstrlenA(path);
    while (slash > 0 && path[slash - 1] != '\\' && path[slash - 1] != '/')
        --slash;
    if (slash == 0 || slash >= MAX_PATH)
        return false;
    lstrcpynA(folder, path, slash);
    if (slash == 3 && folder[1] == ':')
        lstrcpynA(folder, path, slash + 1);
    nameAt = slash;
    return true;
}

// When the published folder is `folder`: the time it last changed; else 0.
LONGLONG FolderChangeTime(const char* folder)
{
    auto query = Optional().getFileInformationByHandleEx;
    FILE_BASIC_INFO basic = {};
    if (!query || g_folderState != 1 || lstrcmpiA(g_folder, folder) != 0 ||
        !query(g_folderHandle, FileBasicInfo, &basic, sizeof basic))
        return 0;
    return basic.ChangeTime.QuadPart;
}

// The open file resolves to `path`'s own name in `path`'s resolved folder: no link on the
// way to it.
bool ResolvesToItsPath(HANDLE file, const char* path)
{
    GetFinalPathFn call = Optional().getFinalPathNameByHandleW;
    if (!call)
        return true;
    char folder[MAX_PATH];
    int slash = 0;
    if (!SplitPath(path, folder, slash))
        return false;
    WCHAR expected[kLongPath + MAX_PATH], seen[kLongPath];
    WCHAR resolvedFolder[kLongPath];
    if (!ResolveFolder(call, folder, resolvedFolder) || !FinalPath(call, file, seen))
        return false;
    int at = lstrlenW(resolvedFolder);
    CopyMemory(expected, resolvedFolder, at * sizeof(WCHAR));
    if (at == 0 || expected[at - 1] != L'\\')
        expected[at++] = L'\\';
    int chars = MultiByteToWideChar(CP_ACP, 0, path + slash, -1, expected + at, MAX_PATH);
    return chars > 0 && lstrcmpiW(expected, seen) == 0;
}

bool NoSecurityHere(DWORD error)
{
    // The 9x family keeps no security; a volume without it (FAT) has none to keep.
    return error == ERROR_CALL_NOT_IMPLEMENTED || error == ERROR_NOT_SUPPORTED;
}

// The open file's attributes, by the one small query by handle of Vista and later that
// looks at the file alone; before Vista by the classic one.
bool Attributes(HANDLE file, DWORD& attributes)
{
    auto query = Optional().getFileInformationByHandleEx;
    if (!query) {
        BY_HANDLE_FILE_INFORMATION info;
        if (!GetFileInformationByHandle(file, &info))
            return false;
        attributes = info.dwFileAttributes;
        return true;
    }
    FILE_BASIC_INFO basic = {};
    if (!query(file, FileBasicInfo, &basic, sizeof basic))
        return false;
    attributes = basic.FileAttributes;
    return true;
}

// The file's index on its volume; false where the system does not say.
bool FileIndex(HANDLE file, ULONGLONG& index)
{
    struct {
        ULONG_PTR status;   // or a pointer: the union an IO_STATUS_BLOCK begins with
        ULONG_PTR information;
    } io = {};
    LARGE_INTEGER internal = {};   // FILE_INTERNAL_INFORMATION
    constexpr ULONG kFileInternalInformation = 6;
    auto query = Optional().ntQueryInformationFile;
    if (!query || query(file, &io, &internal, sizeof internal, kFileInternalInformation) < 0)
        return false;
    index = static_cast<ULONGLONG>(internal.QuadPart);
    return true;
}

// Whether the open file is the one `seen` found reached as itself at the same name: the
// same index, and no name in the folder made, removed or renamed since. The name was
// opened without following a reparse point, in the one folder of ours, on that folder's
// volume, where an index names one file at a time. A link put at the name since (a host's
// symbolic link, which Wine follows) changed the folder, and so did a file of a reused
// index, which the old one's removal from the folder made possible: neither passes.
bool FoundAsBefore(const OwnFileSeen& seen, ULONGLONG index, LONGLONG folderChanged)
{
    return seen.state == OwnFileSeen::Found && folderChanged != 0 && seen.index == index &&
           seen.folderChanged == folderChanged;
}

// Whether the open file is a plain file reached as itself at `path` (see OpenOwnFile).
// Its other names do not count: only administrators make names in the Windows directory,
// and a second name a user made elsewhere writes the same file, which is harmless.
bool IsOwnPlainFile(HANDLE file, const char* path, OwnFileSeen* seen)
{
    ULONGLONG index = 0;
    LONGLONG folderChanged = 0;
    char folder[MAX_PATH];
    int nameAt = 0;
    // The folder's time before the path is resolved: a change after it shows at the next open.
    if (seen && FileIndex(file, index) && SplitPath(path, folder, nameAt))
        folderChanged = FolderChangeTime(folder);
    OwnFileSeen before = {};
    if (seen) {
        before = *seen;
        seen->state = OwnFileSeen::None;
    }
    DWORD attributes = 0;
    if (!Attributes(file, attributes) || (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)))
        return false;
    if (!FoundAsBefore(before, index, folderChanged) && !ResolvesToItsPath(file, path))
        return false;
    if (seen && folderChanged != 0) {
        seen->index = index;
        seen->folderChanged = folderChanged;
        seen->state = OwnFileSeen::Found;
    }
    return true;
}

} // namespace

// The file's attributes and how many names it has. The two small queries by handle of
// Vista and later look at the file alone; the classic one also asks for its volume,
// which under Wine costs several times an open (measured there only).
bool AttributesAndNames(HANDLE file, DWORD& attributes, DWORD& names)
{
    auto query = Optional().getFileInformationByHandleEx;
    if (query) {
        FILE_ATTRIBUTE_TAG_INFO tag = {};
        FILE_STANDARD_INFO standard = {};
        if (!query(file, FileAttributeTagInfo, &tag, sizeof tag) ||
            !query(file, FileStandardInfo, &standard, sizeof standard))
            return false;
        attributes = tag.FileAttributes;
        names = standard.NumberOfLinks;
        return true;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info))
        return false;
    attributes = info.dwFileAttributes;
    names = info.nNumberOfLinks;
    return true;
}

bool ReachedAsItself(HANDLE file, const char* path)
{
    return ResolvesToItsPath(file, path);
}

HANDLE OpenOwnFile(const char* path, DWORD access, DWORD share, OwnFileSeen* seen)
{
    HANDLE h = CreateFileA(path, access, share, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        if (seen)
            seen->state = OwnFileSeen::None;
        return h;
    }
    if (IsOwnPlainFile(h, path, seen))
        return h;
    CloseHandle(h);
    OutputDebugStringA("kvbreg32: a name of ours is a link or another file's second name; it is left alone\n");
    SetLastError(ERROR_CANT_ACCESS_FILE);
    return INVALID_HANDLE_VALUE;
}

void CloseKeptFolder()
{
    if (InterlockedCompareExchange(&g_folderState, 2, 1) != 1)
        return;
    CloseHandle(g_folderHandle);
    g_folderHandle = INVALID_HANDLE_VALUE;
    InterlockedExchange(&g_folderState, 0);
}

HANDLE CreateOwnFile(const char* path, DWORD access)
{
    // CREATE_NEW fails on any name that is there, a link to nowhere included; with the
    // reparse flag a link is never followed to make its target.
    return CreateFileA(path, access, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                       nullptr);
}

bool TakeDaclOf(HANDLE from, HANDLE to)
{
    auto get = Optional().getKernelObjectSecurity;
    auto set = Optional().setKernelObjectSecurity;
    if (!get || !set)
        return true;   // a system without security has none to keep
    DWORD local[128];   // a self-relative descriptor, aligned as one
    DWORD need = 0;
    void* sd = local;
    HANDLE heap = GetProcessHeap();
    if (!get(from, DACL_SECURITY_INFORMATION, local, sizeof local, &need)) {
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            return NoSecurityHere(GetLastError());
        sd = need ? HeapAlloc(heap, 0, need) : nullptr;
        if (!sd || !get(from, DACL_SECURITY_INFORMATION, sd, need, &need)) {
            if (sd)
                HeapFree(heap, 0, sd);
            return false;
        }
    }
    bool copied = set(to, DACL_SECURITY_INFORMATION, sd) || NoSecurityHere(GetLastError());
    if (sd != local)
        HeapFree(heap, 0, sd);
    return copied;
}


} // namespace kvb
