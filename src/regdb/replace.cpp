#include "regdb/replace.h"
#include "regdb/regpath.h"

namespace kvb {
namespace {

constexpr int kReplaceTries = 5;
constexpr DWORD kReplaceRetryMs = 20;

// "AUTOLNCH.NEW" beside the file. Under the lock only one process builds it at a time.
bool AsidePath(char (&aside)[MAX_PATH])
{
    const char* path = RegPath();
    if (!path)
        return false;
    int len = lstrlenA(path);
    if (len < 3 || len >= MAX_PATH)
        return false;
    CopyMemory(aside, path, len - 3);
    CopyMemory(aside + len - 3, "NEW", 4);
    return true;
}

// The attributes a file keeps through a replace.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

bool NoSecurityHere(DWORD error)
{
    // The 9x family keeps no security; a volume without it (FAT) has none to keep.
    return error == ERROR_CALL_NOT_IMPLEMENTED || error == ERROR_NOT_SUPPORTED;
}

// The new file takes the old one's attributes and access rights, which a setup program
// may have set (every user may write it): a file created anew would have the folder's.
// Windows' ReplaceFile keeps them; a rename does not, so they are copied first.
bool TakeRightsOf(const char* from, const char* to)
{
    DWORD attributes = GetFileAttributesA(from);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    // The attributes first: the DACL copied may not let this process change them.
    if ((attributes & kKeptAttributes) && !SetFileAttributesA(to, attributes & kKeptAttributes))
        return false;
    DWORD need = 0;
    if (!GetFileSecurityA(from, DACL_SECURITY_INFORMATION, nullptr, 0, &need) &&
        GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return NoSecurityHere(GetLastError());
    HANDLE heap = GetProcessHeap();
    void* sd = need ? HeapAlloc(heap, 0, need) : nullptr;
    bool copied = sd && GetFileSecurityA(from, DACL_SECURITY_INFORMATION, sd, need, &need) &&
                  (SetFileSecurityA(to, DACL_SECURITY_INFORMATION, sd) || NoSecurityHere(GetLastError()));
    if (sd)
        HeapFree(heap, 0, sd);
    return copied;
}

} // namespace

HANDLE CreateAsideFile()
{
    char aside[MAX_PATH];
    if (!AsidePath(aside))
        return INVALID_HANDLE_VALUE;
    return CreateFileA(aside, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

bool ReplaceWithAside(HANDLE asideFile, bool built)
{
    // MOVEFILE_WRITE_THROUGH writes the rename through, not the data of the file renamed.
    if (built && !FlushFileBuffers(asideFile))
        built = false;
    CloseHandle(asideFile);
    char aside[MAX_PATH];
    if (!AsidePath(aside))
        return false;
    bool rightsKept = !built || TakeRightsOf(RegPath(), aside);
    for (int attempt = 0; built && rightsKept && attempt < kReplaceTries; ++attempt) {
        if (MoveFileExA(aside, RegPath(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        // The replace is refused while another process has the file open: the classic
        // open calls cannot share delete. Readers hold it for a moment only; retry.
        DWORD error = GetLastError();
        if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED)
            break;
        Sleep(kReplaceRetryMs);
    }
    if (!built)
        OutputDebugStringA("kvbreg32: the new database could not be built beside it; it is rewritten in place\n");
    else if (!rightsKept)
        OutputDebugStringA("kvbreg32: the database's rights cannot be copied; it is rewritten in place\n");
    else
        OutputDebugStringA("kvbreg32: the replace of the database keeps being refused; it is rewritten in place\n");
    // A read-only attribute taken over would keep it from being deleted.
    SetFileAttributesA(aside, FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(aside);
    return false;
}

} // namespace kvb
