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

// Hard links came with Windows 2000, the file's standard information by handle with
// Vista; without links every replace builds into a new file and the replaced one is freed.
using CreateHardLinkFn = BOOL(WINAPI*)(LPCSTR, LPCSTR, LPSECURITY_ATTRIBUTES);
using GetFileInformationByHandleExFn = BOOL(WINAPI*)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD);

FARPROC Kernel32Export(const char* name)
{
    HMODULE kernel32 = GetModuleHandleA("kernel32.dll");
    return kernel32 ? GetProcAddress(kernel32, name) : nullptr;
}

// A spare is built into only while it is no other file's name too.
bool OnlyName(HANDLE file)
{
    return FileNameCount(file) == 1;
}

// Gives the file about to be replaced the second name "AUTOLNCH.OLD". A name left there
// by a process that died goes first.
bool KeepReplacedFile(const char* kept)
{
    auto link = reinterpret_cast<CreateHardLinkFn>(reinterpret_cast<void*>(Kernel32Export("CreateHardLinkA")));
    if (!link)
        return false;
    if (link(kept, RegPath(), nullptr))
        return true;
    DWORD error = GetLastError();
    DeleteFileA(kept);
    return error == ERROR_ALREADY_EXISTS && link(kept, RegPath(), nullptr);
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
    // The attributes first: the DACL copied may not let this process change them. A
    // spare brings the attributes of the file it was, so they are set whenever they
    // differ, none included.
    DWORD wanted = attributes & kKeptAttributes;
    DWORD current = GetFileAttributesA(to);
    if ((current == INVALID_FILE_ATTRIBUTES || (current & kKeptAttributes) != wanted) &&
        !SetFileAttributesA(to, wanted ? wanted : FILE_ATTRIBUTE_NORMAL))
        return false;
    // A DACL of a few entries fits the buffer at hand: one look at the file instead of
    // one for the size and one for the bytes.
    BYTE local[512];
    DWORD need = 0;
    void* sd = local;
    HANDLE heap = GetProcessHeap();
    if (!GetFileSecurityA(from, DACL_SECURITY_INFORMATION, local, sizeof local, &need)) {
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            return NoSecurityHere(GetLastError());
        sd = need ? HeapAlloc(heap, 0, need) : nullptr;
        if (!sd || !GetFileSecurityA(from, DACL_SECURITY_INFORMATION, sd, need, &need)) {
            if (sd)
                HeapFree(heap, 0, sd);
            return false;
        }
    }
    bool copied = SetFileSecurityA(to, DACL_SECURITY_INFORMATION, sd) || NoSecurityHere(GetLastError());
    if (sd != local)
        HeapFree(heap, 0, sd);
    return copied;
}

} // namespace

DWORD FileNameCount(HANDLE file)
{
    // The standard information is a look at the file alone; the classic call also asks
    // for its volume, which under Wine costs as much as a small removal.
    auto query = reinterpret_cast<GetFileInformationByHandleExFn>(
        reinterpret_cast<void*>(Kernel32Export("GetFileInformationByHandleEx")));
    FILE_STANDARD_INFO standard = {};
    if (query)
        return query(file, FileStandardInfo, &standard, sizeof standard) ? standard.NumberOfLinks : 0;
    BY_HANDLE_FILE_INFORMATION info;
    return GetFileInformationByHandle(file, &info) ? info.nNumberOfLinks : 0;
}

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
    bool anew = false;
    if (h != INVALID_HANDLE_VALUE && GetLastError() == ERROR_ALREADY_EXISTS && !OnlyName(h)) {
        // Only this name goes; the other keeps its file.
        CloseHandle(h);
        anew = true;
    } else if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
        // A read-only attribute that the spare kept. (A spare held open is another
        // process's, building without the lock: it is left alone.)
        SetFileAttributesA(aside, FILE_ATTRIBUTE_NORMAL);
        anew = true;
    }
    if (anew) {
        DeleteFileA(aside);
        h = CreateFileA(aside, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                        nullptr);
    }
    return h;
}

bool DropLeftSecondName()
{
    char kept[MAX_PATH];
    return SidePath("OLD", kept) && GetFileAttributesA(kept) != INVALID_FILE_ATTRIBUTES && DeleteFileA(kept);
}

bool ReplaceWithAside(HANDLE asideFile, bool built)
{
    // MOVEFILE_WRITE_THROUGH writes the rename through, not the data of the file renamed.
    if (built && !FlushFileBuffers(asideFile))
        built = false;
    CloseHandle(asideFile);
    char aside[MAX_PATH];
    char kept[MAX_PATH];
    if (!SidePath("NEW", aside) || !SidePath("OLD", kept))
        return false;
    bool rightsKept = !built || TakeRightsOf(RegPath(), aside);
    // Without a second name the replaced file is simply freed, and the next replace
    // builds into a new one.
    bool keeping = built && rightsKept && KeepReplacedFile(kept);
    for (int attempt = 0; built && rightsKept && attempt < kReplaceTries; ++attempt) {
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
    // Still a second name of the file: only the name goes (while another process holds
    // the file open, not even that; the next removal drops it).
    if (keeping)
        DeleteFileA(kept);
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
