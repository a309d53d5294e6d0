#include "regdb/replace.h"
#include "regdb/regpath.h"

namespace kvb {
namespace {

constexpr int kReplaceTries = 5;
constexpr DWORD kReplaceRetryMs = 20;

// Beside the file, under the lock only one process uses them at a time:
// "AUTOLNCH.NEW", where the next file is built, and "AUTOLNCH.OLD", a second name that
// keeps the replaced file for a moment so that it becomes the next spare.
bool SidePath(const char (&extension)[4], char (&side)[MAX_PATH])
{
    const char* path = RegPath();
    if (!path)
        return false;
    int len = lstrlenA(path);
    if (len < 3 || len >= MAX_PATH)
        return false;
    CopyMemory(side, path, len - 3);
    CopyMemory(side + len - 3, extension, 4);
    return true;
}

// Hard links came with Windows 2000; without them every replace builds into a new file
// and the replaced one is freed.
using CreateHardLinkFn = BOOL(WINAPI*)(LPCSTR, LPCSTR, LPSECURITY_ATTRIBUTES);

CreateHardLinkFn HardLinkCall()
{
    HMODULE kernel32 = GetModuleHandleA("kernel32.dll");
    return kernel32 ? reinterpret_cast<CreateHardLinkFn>(
                          reinterpret_cast<void*>(GetProcAddress(kernel32, "CreateHardLinkA")))
                    : nullptr;
}

// A spare is built into only while it is no other file's name too: a hard link that a
// user made to the database keeps what it held, as it would with a new file.
bool OnlyName(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION info;
    return GetFileInformationByHandle(file, &info) && info.nNumberOfLinks == 1;
}

// Gives the file about to be replaced the second name "AUTOLNCH.OLD". A name left there
// by a process that died goes first.
bool KeepReplacedFile(const char* kept)
{
    CreateHardLinkFn link = HardLinkCall();
    if (!link)
        return false;
    if (link(kept, RegPath(), nullptr))
        return true;
    DWORD error = GetLastError();
    DeleteFileA(kept);
    return error == ERROR_ALREADY_EXISTS && link(kept, RegPath(), nullptr);
}

} // namespace

HANDLE CreateAsideFile()
{
    char aside[MAX_PATH];
    if (!SidePath("NEW", aside))
        return INVALID_HANDLE_VALUE;
    // Building into the spare costs neither new blocks for the file nor, at the replace,
    // the freeing of the old ones; the build overwrites it whole and cuts it to its new
    // length.
    HANDLE h = CreateFileA(aside, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h != INVALID_HANDLE_VALUE && GetLastError() == ERROR_ALREADY_EXISTS && !OnlyName(h)) {
        CloseHandle(h);
        h = INVALID_HANDLE_VALUE;
    }
    if (h == INVALID_HANDLE_VALUE) {
        // Only this name goes; another keeps its file. A read-only attribute that the
        // spare kept would keep it from being deleted.
        SetFileAttributesA(aside, FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(aside);
        h = CreateFileA(aside, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                        nullptr);
    }
    return h;
}

bool ReplaceWithAside(HANDLE asideFile, bool built)
{
    CloseHandle(asideFile);
    char aside[MAX_PATH];
    char kept[MAX_PATH];
    if (!SidePath("NEW", aside) || !SidePath("OLD", kept))
        return false;
    // Without a second name the replaced file is simply freed, and the next replace
    // builds into a new one.
    bool keeping = built && KeepReplacedFile(kept);
    for (int attempt = 0; built && attempt < kReplaceTries; ++attempt) {
        if (MoveFileExA(aside, RegPath(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            if (keeping && !MoveFileExA(kept, aside, 0))
                DeleteFileA(kept);
            return true;
        }
        // The replace is refused while another process has the file open: the classic
        // open calls cannot share delete. Readers hold it for a moment only; retry.
        DWORD error = GetLastError();
        if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED)
            break;
        Sleep(kReplaceRetryMs);
    }
    // Still the database's second name: only the name goes.
    if (keeping)
        DeleteFileA(kept);
    DeleteFileA(aside);
    return false;
}

} // namespace kvb
