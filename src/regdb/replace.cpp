#include "regdb/replace.h"
#include "regdb/regpath.h"
#include <cstddef>

namespace kvb {
namespace {

constexpr int kReplaceTries = 5;
constexpr DWORD kReplaceRetryMs = 20;

// The two names beside the file; under the lock only one process uses them at a time.
constexpr char kNewName[] = "NEW";
constexpr char kOldName[] = "OLD";

// Where this process's last replace left the spare: looked under first, so that a process
// that replaces again does not first look for it under the name it is not under. Only a
// hint: another process may have replaced since, and then the other name is looked at.
volatile LONG g_spareUnderNew = TRUE;

bool SidePath(bool newName, char (&side)[MAX_PATH])
{
    const char* path = RegPath();
    if (!path)
        return false;
    int len = lstrlenA(path);
    if (len < 3 || len >= MAX_PATH)
        return false;
    CopyMemory(side, path, len - 3);
    CopyMemory(side + len - 3, newName ? kNewName : kOldName, 4);
    return true;
}

bool Exists(const char* path)
{
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

// Hard links came with Windows 2000, the file's standard information by handle and the
// rename by handle with Vista; without links every replace builds into a new file and
// the replaced one is freed.
using CreateHardLinkFn = BOOL(WINAPI*)(LPCSTR, LPCSTR, LPSECURITY_ATTRIBUTES);
using GetFileInformationByHandleExFn = BOOL(WINAPI*)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD);
using SetFileInformationByHandleFn = BOOL(WINAPI*)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD);

FARPROC Kernel32Export(const char* name)
{
    HMODULE kernel32 = GetModuleHandleA("kernel32.dll");
    return kernel32 ? GetProcAddress(kernel32, name) : nullptr;
}

constexpr DWORD kAsideAccess = GENERIC_READ | GENERIC_WRITE | WRITE_DAC | DELETE;

// A spare is built into only while it is no other file's name too.
bool OnlyName(HANDLE file)
{
    return FileNameCount(file) == 1;
}

// A spare of its own goes with the read-only attribute it may have taken over from the
// file it was.
bool DropSpare(const char* path)
{
    SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
    return DeleteFileA(path) != FALSE;
}

// A name that may be the database's own (or another file's) goes as a name alone: the
// attributes belong to the file, which keeps them under its other names.
bool DropName(const char* path)
{
    return DeleteFileA(path) != FALSE;
}

// How many names the file at `path` has, looked at without keeping anyone out.
DWORD NameCountAt(const char* path)
{
    HANDLE h = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    DWORD names = FileNameCount(h);
    CloseHandle(h);
    return names;
}

// FILE_LINK_INFORMATION and IO_STATUS_BLOCK as the driver kit declares them: a name is
// given to an open file by its handle through ntdll (Windows 2000 and later), where
// CreateHardLinkA opens the file again by name.
struct LinkByHandle {
    BOOLEAN ReplaceIfExists;
    HANDLE RootDirectory;
    ULONG FileNameLength;
    WCHAR FileName[MAX_PATH + 4];
};
struct IoStatus {
    union {
        LONG Status;
        PVOID Pointer;
    };
    ULONG_PTR Information;
};
using NtSetInformationFileFn = LONG(WINAPI*)(HANDLE, IoStatus*, PVOID, ULONG, ULONG);
constexpr ULONG kFileLinkInformation = 11;
constexpr LONG kNameCollision = static_cast<LONG>(0xC0000035);   // STATUS_OBJECT_NAME_COLLISION

enum class Linked { Yes, NameTaken, NotByHandle };

Linked LinkOpenFile(HANDLE file, const char* name)
{
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    auto set = ntdll ? reinterpret_cast<NtSetInformationFileFn>(
                           reinterpret_cast<void*>(GetProcAddress(ntdll, "NtSetInformationFile")))
                     : nullptr;
    // A drive letter path becomes the native "\??\C:\...": other forms go by name.
    if (!set || !name[0] || name[1] != ':')
        return Linked::NotByHandle;
    LinkByHandle request = {};
    const WCHAR prefix[] = L"\\??\\";
    const int prefixChars = 4;
    CopyMemory(request.FileName, prefix, prefixChars * sizeof(WCHAR));
    int chars = MultiByteToWideChar(CP_ACP, 0, name, -1, request.FileName + prefixChars, MAX_PATH);
    if (chars <= 1)
        return Linked::NotByHandle;
    request.FileNameLength = static_cast<ULONG>((prefixChars + chars - 1) * sizeof(WCHAR));
    IoStatus status = {};
    LONG result = set(file, &status, &request,
                      static_cast<ULONG>(offsetof(LinkByHandle, FileName) + request.FileNameLength),
                      kFileLinkInformation);
    if (result >= 0)
        return Linked::Yes;
    return result == kNameCollision ? Linked::NameTaken : Linked::NotByHandle;
}

// Gives the open file about to be replaced its second name, the one the spare is not
// under. A name left there by a process that died goes first.
bool KeepReplacedFile(HANDLE file, const char* kept)
{
    Linked linked = LinkOpenFile(file, kept);
    if (linked == Linked::NameTaken) {
        DeleteFileA(kept);
        linked = LinkOpenFile(file, kept);
    }
    if (linked == Linked::Yes)
        return true;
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

using GetKernelObjectSecurityFn = BOOL(WINAPI*)(HANDLE, SECURITY_INFORMATION, PSECURITY_DESCRIPTOR, DWORD, LPDWORD);
using SetKernelObjectSecurityFn = BOOL(WINAPI*)(HANDLE, SECURITY_INFORMATION, PSECURITY_DESCRIPTOR);

FARPROC Advapi32Export(const char* name)
{
    HMODULE advapi32 = GetModuleHandleA("advapi32.dll");
    return advapi32 ? GetProcAddress(advapi32, name) : nullptr;
}

// The attributes first: the DACL copied may not let this process change them. A spare
// brings the attributes of the file it was, so they are set whenever they differ, none
// included. By handle where the system can (the files are open already), else by name.
bool TakeAttributesOf(HANDLE from, HANDLE to, const char* fromPath, const char* toPath)
{
    auto query = reinterpret_cast<GetFileInformationByHandleExFn>(
        reinterpret_cast<void*>(Kernel32Export("GetFileInformationByHandleEx")));
    auto change = reinterpret_cast<SetFileInformationByHandleFn>(
        reinterpret_cast<void*>(Kernel32Export("SetFileInformationByHandle")));
    if (query && change) {
        FILE_BASIC_INFO old = {}, spare = {};
        if (!query(from, FileBasicInfo, &old, sizeof old) || !query(to, FileBasicInfo, &spare, sizeof spare))
            return false;
        DWORD wanted = old.FileAttributes & kKeptAttributes;
        if ((spare.FileAttributes & kKeptAttributes) == wanted)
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

// The DACL, from one open file to the other: by handle there is no path to look up
// twice. A DACL of a few entries fits the buffer at hand, so the file is asked once
// instead of once for the size and once for the bytes.
bool TakeDaclOf(HANDLE from, HANDLE to)
{
    auto get = reinterpret_cast<GetKernelObjectSecurityFn>(
        reinterpret_cast<void*>(Advapi32Export("GetKernelObjectSecurity")));
    auto set = reinterpret_cast<SetKernelObjectSecurityFn>(
        reinterpret_cast<void*>(Advapi32Export("SetKernelObjectSecurity")));
    if (!get || !set)
        return true;   // a system without security has none to keep
    BYTE local[512];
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

// Moves the aside file over the database: by its own handle where the system can, so
// that it is not looked up by name again, else by name once the handle is closed. (For a
// rename on one volume MOVEFILE_WRITE_THROUGH changes nothing: it is about moves made
// as a copy.)
bool MoveOverDb(FileHandle& aside, const char* asidePath)
{
    auto rename = reinterpret_cast<SetFileInformationByHandleFn>(
        reinterpret_cast<void*>(Kernel32Export("SetFileInformationByHandle")));
    if (rename) {
        struct {
            FILE_RENAME_INFO info;
            WCHAR room[MAX_PATH];
        } request = {};
        int chars = MultiByteToWideChar(CP_ACP, 0, RegPath(), -1, request.info.FileName, MAX_PATH);
        if (chars <= 1)
            return false;
        request.info.ReplaceIfExists = TRUE;
        request.info.FileNameLength = static_cast<DWORD>((chars - 1) * sizeof(WCHAR));
        return rename(aside.get(), FileRenameInfo, &request, sizeof request) != FALSE;
    }
    aside.Close();
    return MoveFileExA(asidePath, RegPath(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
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

Aside::Aside()
{
    char newPath[MAX_PATH], oldPath[MAX_PATH];
    if (!SidePath(true, newPath) || !SidePath(false, oldPath)) {
        usable_ = false;
        return;
    }
    // The spare is under one of the names and the other is free, so it is opened where
    // it is rather than looked for first. Building into it costs neither new blocks for
    // the file nor, at the replace, the freeing of the old ones; the build overwrites it
    // and cuts it to its new length.
    const bool hintNew = g_spareUnderNew != FALSE;
    file_.Reset(CreateFileA(hintNew ? newPath : oldPath, kAsideAccess, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    newName_ = hintNew;
    if (!file_.valid() && GetLastError() == ERROR_FILE_NOT_FOUND) {
        file_.Reset(CreateFileA(hintNew ? oldPath : newPath, kAsideAccess, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
        newName_ = !hintNew;
        if (!file_.valid() && GetLastError() == ERROR_FILE_NOT_FOUND) {
            newName_ = true;   // no spare: a new one is made under "AUTOLNCH.NEW"
            return;
        }
    }
    char* spare = newName_ ? newPath : oldPath;
    if (file_.valid()) {
        if (OnlyName(file_.get()))
            return;
        // A second name of the file, or of another one: only this name goes.
        file_.Close();
        usable_ = DropName(spare);
    } else if (GetLastError() == ERROR_ACCESS_DENIED) {
        // A read-only attribute: one the spare kept from the file it was, or the file's
        // own when this is a second name of it.
        usable_ = NameCountAt(spare) == 1 ? DropSpare(spare) : DropName(spare);
    } else {
        // Held open: another process's, building without the lock, or the file itself
        // under a second name while a reader holds it. It is left alone.
        usable_ = false;
    }
}

bool Aside::Flush()
{
    return FlushFileBuffers(file_.get()) != FALSE;
}

bool Aside::DropOtherName()
{
    char other[MAX_PATH];
    return SidePath(!newName_, other) && Exists(other) && DropName(other);
}

HANDLE Aside::Open()
{
    char path[MAX_PATH];
    if (!file_.valid() && usable_ && SidePath(newName_, path))
        file_.Reset(CreateFileA(path, kAsideAccess, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    return usable_ ? file_.get() : INVALID_HANDLE_VALUE;
}

bool Aside::TakeRightsOf(HANDLE file)
{
    char path[MAX_PATH];
    return SidePath(newName_, path) && TakeAttributesOf(file, file_.get(), RegPath(), path) && TakeDaclOf(file, file_.get());
}

void Aside::KeepReplaced(HANDLE file)
{
    char kept[MAX_PATH];
    keeping_ = file_.valid() && SidePath(!newName_, kept) && KeepReplacedFile(file, kept);
}

bool Aside::Replace(AsideFile state)
{
    char aside[MAX_PATH], kept[MAX_PATH];
    if (!file_.valid() || !SidePath(newName_, aside) || !SidePath(!newName_, kept))
        return false;
    bool built = state != AsideFile::NotBuilt;
    bool rightsKept = state != AsideFile::RightsNotTaken;
    // Without a second name the replaced file is simply freed, and the next replace
    // builds into a new one.
    bool keeping = keeping_;
    for (int attempt = 0; built && rightsKept && attempt < kReplaceTries; ++attempt) {
        if (MoveOverDb(file_, aside)) {
            file_.Close();
            InterlockedExchange(&g_spareUnderNew, keeping ? !newName_ : TRUE);
            // The replaced file is the next spare, under its second name; without one
            // there is no spare.
            return true;
        }
        // The replace is refused while another process has the file open: the classic
        // open calls cannot share delete. Readers hold it for a moment only; retry.
        DWORD error = GetLastError();
        if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED)
            break;
        Sleep(kReplaceRetryMs);
    }
    file_.Close();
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
    DropSpare(aside);
    return false;
}

} // namespace kvb
