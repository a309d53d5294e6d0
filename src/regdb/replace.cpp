#include "regdb/replace.h"
#include "regdb/regfile.h"
#include "regdb/regpath.h"

namespace kvb {
namespace {

constexpr int kReplaceTries = 5;
constexpr DWORD kReplaceRetryMs = 20;

// "AUTOLNCH.NEW" beside the file. Under the lock only one process builds it at a time.
bool AsidePath(const char* path, char (&aside)[MAX_PATH])
{
    int len = lstrlenA(path);
    if (len < 3 || len >= MAX_PATH)
        return false;
    CopyMemory(aside, path, len - 3);
    CopyMemory(aside + len - 3, "NEW", 4);
    return true;
}

bool WriteAside(const char* aside, const BYTE* contents, DWORD size)
{
    RegDbHandle file(CreateFileA(aside, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid())
        return false;
    bool written = WriteAt(file.get(), 0, contents, size);
    file.Close();
    if (!written)
        DeleteFileA(aside);
    return written;
}

bool MoveOver(const char* aside, const char* path)
{
    for (int attempt = 0; attempt < kReplaceTries; ++attempt) {
        if (MoveFileExA(aside, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        // The replace is refused while another process has the file open: the classic
        // open calls cannot share delete. Readers hold it for a moment only; retry.
        DWORD error = GetLastError();
        if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED)
            break;
        Sleep(kReplaceRetryMs);
    }
    return false;
}

void RewriteInPlace(const char* path, const BYTE* contents, DWORD size)
{
    RegDbHandle file(CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid())
        return;
    // One write of the whole contents, then the length: the lock keeps our own
    // processes out while it is under way.
    if (WriteAt(file.get(), 0, contents, size))
        SetEndOfFile(file.get());
}

} // namespace

void ReplaceRegDB(const BYTE* contents, DWORD size)
{
    const char* path = RegPath();
    if (!path)
        return;
    char aside[MAX_PATH];
    if (AsidePath(path, aside) && WriteAside(aside, contents, size)) {
        if (MoveOver(aside, path))
            return;
        DeleteFileA(aside);
    }
    // The file is held open for longer than the retries wait, or nothing can be
    // created beside it: rewrite it where it is, still under the lock.
    RewriteInPlace(path, contents, size);
}

} // namespace kvb
