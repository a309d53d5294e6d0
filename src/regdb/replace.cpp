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
    CloseHandle(asideFile);
    char aside[MAX_PATH];
    if (!AsidePath(aside))
        return false;
    for (int attempt = 0; built && attempt < kReplaceTries; ++attempt) {
        if (MoveFileExA(aside, RegPath(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        // The replace is refused while another process has the file open: the classic
        // open calls cannot share delete. Readers hold it for a moment only; retry.
        DWORD error = GetLastError();
        if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED)
            break;
        Sleep(kReplaceRetryMs);
    }
    DeleteFileA(aside);
    return false;
}

} // namespace kvb
