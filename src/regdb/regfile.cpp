#include "regdb/regfile.h"
#include "regdb/header.h"
#include "regdb/regpath.h"

namespace kvb {
namespace {

constexpr DWORD kSharingRetryIntervalMs = 20;
// A rename in progress (another process moving a new file into place) holds the file
// for a few system calls only: the first retries merely yield.
constexpr int kSharingQuickRetries = 50;

HANDLE OpenExisting(const char* path, DWORD access)
{
    // Other processes read and write the file between our opens; nobody may delete it
    // while it is open, which is what makes a replace wait for the readers to go.
    return CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Another program (a backup or an indexer) may hold the file for a moment without
// sharing it; the open is retried until it lets go, for a bounded time.
HANDLE OpenExistingPatiently(const char* path, DWORD access)
{
    HANDLE h = OpenExisting(path, access);
    DWORD start = GetTickCount();
    for (int attempt = 0; h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION &&
                          GetTickCount() - start < kSharingRetryMs;
         ++attempt) {
        Sleep(attempt < kSharingQuickRetries ? 0 : kSharingRetryIntervalMs);
        h = OpenExisting(path, access);
    }
    if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION) {
        OutputDebugStringA("kvbreg32: the database stays open without sharing in another program\n");
        SetLastError(ERROR_SHARING_VIOLATION);
    }
    return h;
}

char HexDigit(DWORD value)
{
    return "0123456789ABCDEF"[value & 0xF];
}

// "AUTOLNCH.<process>-<thread>" beside the file: a name no other live creator uses,
// since creators take no lock.
bool CreationAsidePath(const char* path, char (&aside)[MAX_PATH])
{
    int len = lstrlenA(path);
    if (len < 3 || len - 3 + 17 >= MAX_PATH)
        return false;
    CopyMemory(aside, path, len - 3);
    char* out = aside + len - 3;
    const DWORD ids[] = {GetCurrentProcessId(), GetCurrentThreadId()};
    for (int i = 0; i < 2; ++i) {
        if (i)
            *out++ = '-';
        for (int shift = 28; shift >= 0; shift -= 4)
            *out++ = HexDigit(ids[i] >> shift);
    }
    *out = '\0';
    return true;
}

// The new file appears whole or not at all: built and flushed beside it, then moved into
// place without replacing. When another process was first, its file is the one used.
void CreateNewFile(const char* path)
{
    char aside[MAX_PATH];
    if (!CreationAsidePath(path, aside))
        return;
    HANDLE file = CreateFileA(aside, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    BYTE header[kRecordsOffset];
    InitialHeader(header);
    // The rename is written through; the data of the file renamed is not unless flushed.
    bool built = WriteAt(file, 0, header, sizeof header) && FlushFileBuffers(file);
    CloseHandle(file);
    if (!built || !MoveFileExA(aside, path, MOVEFILE_WRITE_THROUGH))
        DeleteFileA(aside);
}

} // namespace

void InitialHeader(BYTE (&header)[kRecordsOffset])
{
    ZeroMemory(header, sizeof header);
    Preferences prefs = {};
    prefs.PollingState = 1;
    prefs.DefaultApp = -1;
    prefs.Unnamed8 = 1;
    prefs.Unnamed10 = 1;
    prefs.Unnamed12 = 1;
    CopyMemory(header + kPreferencesOffset, &prefs, sizeof prefs);
}

HANDLE OpenRegDB(RegDbAccess access)
{
    const char* path = RegPath();
    if (!path)
        return INVALID_HANDLE_VALUE;
    DWORD rights = access == RegDbAccess::Read ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
    HANDLE h = OpenExistingPatiently(path, rights);
    if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND) {
        CreateNewFile(path);
        h = OpenExistingPatiently(path, rights);
    }
    if (h == INVALID_HANDLE_VALUE && access != RegDbAccess::Read) {
        DWORD error = GetLastError();
        OutputDebugStringA("kvbreg32: the database cannot be opened for writing\n");
        // Held without sharing, it cannot be read either.
        if (access == RegDbAccess::ReadWriteElseRead && error != ERROR_SHARING_VIOLATION)
            h = OpenExisting(path, GENERIC_READ);
    }
    return h;
}

DWORD ReadHere(HANDLE h, void* buffer, DWORD size)
{
    DWORD total = 0;
    while (total < size) {
        DWORD got = 0;
        if (!ReadFile(h, static_cast<BYTE*>(buffer) + total, size - total, &got, nullptr) || got == 0)
            break;
        total += got;
    }
    return total;
}

bool SeekTo(HANDLE h, DWORD offset)
{
    // No offset in the file reaches 0xFFFFFFFF (the largest file is 26 MB), so that
    // result is always a failure here, never a position.
    static_assert(RecordOffset(kMaxRecordCount) < INVALID_SET_FILE_POINTER, "every offset is below the error value");
    return SetFilePointer(h, static_cast<LONG>(offset), nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER;
}

DWORD ReadAt(HANDLE h, DWORD offset, void* buffer, DWORD size)
{
    return SeekTo(h, offset) ? ReadHere(h, buffer, size) : 0;
}

bool WriteAt(HANDLE h, DWORD offset, const void* buffer, DWORD size)
{
    DWORD put = 0;
    bool written = SeekTo(h, offset) && WriteFile(h, buffer, size, &put, nullptr) && put == size;
    if (!written)
        OutputDebugStringA("kvbreg32: a write to the database was refused\n");
    return written;
}

WORD ReadCount(HANDLE h)
{
    BYTE bytes[kCountOffset + kCountSize];
    return DecodeHeader(bytes, ReadAt(h, 0, bytes, sizeof bytes)).count;
}

bool WriteCount(HANDLE h, WORD count)
{
    BYTE bytes[kCountSize] = {static_cast<BYTE>(count & 0xFF), static_cast<BYTE>(count >> 8)};
    return WriteAt(h, kCountOffset, bytes, sizeof bytes);
}

void ReadPreferences(HANDLE h, Preferences* prefs)
{
    BYTE bytes[kRecordsOffset];
    *prefs = DecodeHeader(bytes, ReadAt(h, 0, bytes, sizeof bytes)).prefs;
}

bool WritePreferences(HANDLE h, const Preferences* prefs)
{
    return WriteAt(h, kPreferencesOffset, prefs, sizeof *prefs);
}

void ReadRecords(HANDLE h, DWORD first, DWORD n, RegistryRecord* records)
{
    DWORD size = n * kRecordSize;
    DWORD got = n ? ReadAt(h, RecordOffset(first), records, size) : 0;
    ZeroMemory(reinterpret_cast<BYTE*>(records) + got, size - got);
}

void ReadNextRecords(HANDLE h, DWORD n, RegistryRecord* records)
{
    DWORD size = n * kRecordSize;
    DWORD got = ReadHere(h, records, size);
    ZeroMemory(reinterpret_cast<BYTE*>(records) + got, size - got);
}

bool WriteRecords(HANDLE h, DWORD first, DWORD n, const RegistryRecord* records)
{
    return n == 0 || WriteAt(h, RecordOffset(first), records, n * kRecordSize);
}

bool AppendRecord(HANDLE h, const RegistryRecord& record)
{
    WORD count = ReadCount(h);
    if (count == kMaxRecordCount)
        return false;
    return WriteRecords(h, count, 1, &record) && WriteCount(h, static_cast<WORD>(count + 1));
}

WORD GetRegistryCount()
{
    RegDbHandle file(OpenRegDB(RegDbAccess::Read));
    return file.valid() ? ReadCount(file.get()) : 0;
}

void LoadRegistryList(RegistryRecord* list, WORD capacity)
{
    RegDbHandle file(OpenRegDB(RegDbAccess::Read));
    if (!file.valid())
        return;
    WORD count = ReadCount(file.get());
    ReadRecords(file.get(), 0, count < capacity ? count : capacity, list);
}

void SaveRegistryList(const RegistryRecord* list, WORD capacity)
{
    RegDbHandle file(OpenRegDB(RegDbAccess::ReadWrite));
    if (!file.valid())
        return;
    WORD count = ReadCount(file.get());
    WriteRecords(file.get(), 0, count < capacity ? count : capacity, list);
}

void AppendRegistry(const RegistryRecord& record)
{
    RegDbHandle file(OpenRegDB(RegDbAccess::ReadWrite));
    if (file.valid())
        AppendRecord(file.get(), record);
}

void LoadPreferences(Preferences* prefs)
{
    RegDbHandle file(OpenRegDB(RegDbAccess::Read));
    if (file.valid())
        ReadPreferences(file.get(), prefs);
    else
        ZeroMemory(prefs, sizeof *prefs);
}

void SavePreferences(const Preferences* prefs)
{
    RegDbHandle file(OpenRegDB(RegDbAccess::ReadWrite));
    if (file.valid())
        WritePreferences(file.get(), prefs);
}

} // namespace kvb
