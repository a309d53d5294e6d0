#include "regdb/regfile.h"
#include "regdb/regpath.h"

namespace kvb {
namespace {

HANDLE OpenExisting(const char* path, DWORD access)
{
    // Other processes read and write the file between our opens; nobody may delete it
    // while it is open, which is what makes a replace wait for the readers to go.
    return CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// CREATE_NEW: a file that another process created a moment ago is never replaced.
void CreateNewFile(const char* path)
{
    BYTE header[kRecordsOffset];
    InitialHeader(header);
    RegDbHandle file(CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.valid())
        WriteAt(file.get(), 0, header, sizeof header);
}

} // namespace

void RegDbHandle::Close()
{
    if (h_ != INVALID_HANDLE_VALUE)
        CloseHandle(h_);
    h_ = INVALID_HANDLE_VALUE;
}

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
    DWORD rights = access == RegDbAccess::ReadWrite ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
    HANDLE h = OpenExisting(path, rights);
    if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND) {
        CreateNewFile(path);
        h = OpenExisting(path, rights);
    }
    if (h == INVALID_HANDLE_VALUE && access == RegDbAccess::ReadWrite)
        h = OpenExisting(path, GENERIC_READ);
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

DWORD ReadAt(HANDLE h, DWORD offset, void* buffer, DWORD size)
{
    if (SetFilePointer(h, static_cast<LONG>(offset), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER)
        return 0;
    return ReadHere(h, buffer, size);
}

bool WriteAt(HANDLE h, DWORD offset, const void* buffer, DWORD size)
{
    if (SetFilePointer(h, static_cast<LONG>(offset), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER)
        return false;
    DWORD put = 0;
    return WriteFile(h, buffer, size, &put, nullptr) && put == size;
}

WORD ReadCount(HANDLE h)
{
    BYTE bytes[kCountSize] = {};
    if (ReadAt(h, kCountOffset, bytes, sizeof bytes) != sizeof bytes)
        return 0;
    return static_cast<WORD>(bytes[0] | bytes[1] << 8);
}

bool WriteCount(HANDLE h, WORD count)
{
    BYTE bytes[kCountSize] = {static_cast<BYTE>(count & 0xFF), static_cast<BYTE>(count >> 8)};
    return WriteAt(h, kCountOffset, bytes, sizeof bytes);
}

void ReadPreferences(HANDLE h, Preferences* prefs)
{
    ZeroMemory(prefs, sizeof *prefs);
    ReadAt(h, kPreferencesOffset, prefs, sizeof *prefs);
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
