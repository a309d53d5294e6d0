// SPDX-License-Identifier: MIT
#include "regdb/regfile.h"
#include "common/io_retry.h"
#include "common/trace.h"
#include "regdb/asides.h"
#include "regdb/header.h"
#include "common/ownfile.h"
#include "regdb/regpath.h"

namespace kvb {
namespace {

// The handle the lock holder opened for writing, and whether a read on it failed since:
// what such a read gave is not what the file holds, so nothing built on it is written
// (a count read as 0 would write the file without its records).
HANDLE volatile g_writeHandle = INVALID_HANDLE_VALUE;
volatile LONG g_writeHandleReadFailed;
DWORD g_readError;   // the failed read's error, for the trace
// The database as this process's last write open found it, for the next one (under the lock).
OwnFileSeen g_dbSeen;

void NoteReadFailure(HANDLE h)
{
    if (h != g_writeHandle)
        return;
    g_readError = GetLastError();
    InterlockedExchange(&g_writeHandleReadFailed, TRUE);
}

// Each sequence under the lock starts with no failed read.
void ForgetReadFailure(HANDLE writeHandle)
{
    g_writeHandle = writeHandle;
    InterlockedExchange(&g_writeHandleReadFailed, FALSE);
}

// ReadAt on the database: the bytes that came (the rest of the buffer as it was), and a
// refused seek or read noted against the write handle.
DWORD ReadDbAt(HANDLE h, DWORD offset, void* buffer, DWORD size)
{
    DWORD got = 0;
    if (!ReadAt(h, offset, buffer, size, got))
        NoteReadFailure(h);
    return got;
}

// The same from the current file position.
DWORD ReadDbHere(HANDLE h, void* buffer, DWORD size)
{
    DWORD got = 0;
    if (!ReadHere(h, buffer, size, got))
        NoteReadFailure(h);
    return got;
}

// What a read of `size` bytes into `records` left: the rest zeroed; true when all came.
bool ZeroPastRead(RegistryRecord* records, DWORD size, DWORD got)
{
    ZeroMemory(reinterpret_cast<BYTE*>(records) + got, size - got);
    return got == size;
}

HANDLE OpenExisting(const char* path, DWORD access)
{
    // Other processes read and write the file between our opens, and a removal moves a
    // new file over it while lock-free readers hold it: every open shares all three.
    // A write goes only to the plain file of that name.
    if (access & GENERIC_WRITE)
        return OpenOwnFile(path, access, kShareAll, &g_dbSeen);
    return CreateFileA(path, access, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Another program (a backup or an indexer) may hold the file for a moment without
// sharing it; the open is tried again as IoRetry says, within the call's bound.
HANDLE OpenExistingPatiently(const char* path, DWORD access, const Deadline& deadline)
{
    IoRetry retry(deadline.LeftMs());
    HANDLE h = OpenExisting(path, access);
    while (h == INVALID_HANDLE_VALUE && retry.Again(GetLastError()))
        h = OpenExisting(path, access);
    if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION)
        retry.TraceGivenUp("the database stays open without sharing in another program", ERROR_SHARING_VIOLATION, "");
    return h;
}

// The new file appears whole or not at all: built and flushed beside it, then moved into
// place without replacing. Made under the lock, which also lets the asides that killed
// processes left go first.
void CreateNewFile(const RegDbLock& held, const char* path)
{
    ForgetReadFailure(INVALID_HANDLE_VALUE);
    DropStaleAsides(held);
    char aside[MAX_PATH];
    FileHandle file(CreateAside(aside));
    if (!file.valid())
        return;
    BYTE header[kRecordsOffset];
    InitialHeader(header);
    // The rename is written through; the data of the file renamed is not unless flushed.
    bool built = WriteDbAt(file.get(), 0, header, sizeof header) && FlushFileBuffers(file.get());
    file.Close();
    if (!built || !MoveFileExA(aside, path, MOVEFILE_WRITE_THROUGH))
        DeleteFileA(aside);
}

HANDLE OpenOrCreate(const char* path, DWORD access, const RegDbLock& held)
{
    HANDLE h = OpenExistingPatiently(path, access, held.deadline());
    if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND && held.owned()) {
        CreateNewFile(held, path);
        h = OpenExistingPatiently(path, access, held.deadline());
    }
    return h;
}

// The 280 bytes, read at offset 0 or (`seek` false) from where the position stands.
SeenHeader ReadHeaderFrom(HANDLE h, bool seek)
{
    BYTE bytes[kRecordsOffset];
    DWORD got = 0;
    bool read = seek ? ReadAt(h, 0, bytes, sizeof bytes, got) : ReadHere(h, bytes, sizeof bytes, got);
    if (!read)
        NoteReadFailure(h);
    bool whole = read && got == sizeof bytes;
    return SeenHeader{DecodeHeader(bytes, got), read, whole, whole, 0};
}

// The 280 bytes and the records after them that `room` holds, from the start of a handle
// opened a moment ago: one read, and more only while the 280 bytes are not all had.
// `size` is the file's when a read met its end (it brought nothing, or came short after
// the 280 bytes: a read of a disk file comes short only there), else INVALID_FILE_SIZE.
SeenHeader ReadHeadInto(HANDLE h, const HeadRoom& room, DWORD& size)
{
    DWORD got = 0;
    bool read = true;
    size = INVALID_FILE_SIZE;
    do {
        DWORD n = 0;
        read = ReadFile(h, room.bytes + got, room.size - got, &n, nullptr) != FALSE;
        if (!read)
            break;
        got += n;
        if (n == 0 || (got >= kRecordsOffset && got < room.size))
            size = got;
        if (n == 0)
            break;
    } while (got < kRecordsOffset);
    if (!read)
        NoteReadFailure(h);
    bool whole = read && got >= kRecordsOffset;
    DWORD past = whole ? got - kRecordsOffset : 0;
    // Part of a record after the whole ones left the position inside it.
    bool atNext = whole && past % kRecordSize == 0;
    return SeenHeader{DecodeHeader(room.bytes, whole ? kRecordsOffset : got), read, whole, atNext,
                      past / kRecordSize};
}

// Whole records past the count are what a call killed between its write and its count
// (or its end of file) left: not part of the database, and cut off by the next writer.
// The count comes with the Preferences block in the one read, for the steps that follow.
SeenHeader TrimPastCount(HANDLE h, const HeadRoom* room)
{
    // The handle was opened a moment ago: its position is the start of the file.
    DWORD size = INVALID_FILE_SIZE;
    SeenHeader header = room ? ReadHeadInto(h, *room, size) : ReadHeaderFrom(h, false);
    if (size == INVALID_FILE_SIZE)
        size = GetFileSize(h, nullptr);
    DWORD end = RecordOffset(header.fields.count);
    if (size != INVALID_FILE_SIZE && size > end && size >= kRecordsOffset && !WriteHandleReadFailed()) {
        header.atRecords = false;
        if (!(SeekTo(h, end) && SetEndOfFile(h)))
            TraceError("kvbreg32: what lies past the records could not be cut off (error %lu)\n", GetLastError());
    }
    return header;
}

} // namespace

void InitialHeader(BYTE (&header)[kRecordsOffset])
{
    Preferences prefs = {};
    prefs.PollingState = 1;
    prefs.DefaultApp = -1;
    prefs.Unnamed8 = 1;
    prefs.Unnamed10 = 1;
    prefs.Unnamed12 = 1;
    EncodeHeader(0, prefs, header);
}

HANDLE OpenRegDBToRead(const Deadline& deadline)
{
    const char* path = RegPath();
    if (!path)
        return INVALID_HANDLE_VALUE;
    HANDLE h = OpenExistingPatiently(path, GENERIC_READ, deadline);
    if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND) {
        // First use: the creation is a write, made under the lock.
        RegDbLock lock(deadline);
        h = OpenOrCreate(path, GENERIC_READ, lock);
    }
    return h;
}

HANDLE OpenRegDBToWrite(const RegDbLock& held, SeenHeader* header, const HeadRoom* room)
{
    if (header)
        *header = SeenHeader{};
    const char* path = RegPath();
    if (!held.owned()) {
        SetLastError(ERROR_LOCK_VIOLATION);
        return INVALID_HANDLE_VALUE;
    }
    if (!path)
        return INVALID_HANDLE_VALUE;
    ForgetReadFailure(INVALID_HANDLE_VALUE);
    HANDLE h = OpenOrCreate(path, GENERIC_READ | GENERIC_WRITE, held);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        TraceError("kvbreg32: the database cannot be opened for writing (error %lu)\n", error);
        SetLastError(error);
        return h;
    }
    ForgetReadFailure(h);
    SeenHeader seen = TrimPastCount(h, room && room->bytes && room->size >= kRecordsOffset ? room : nullptr);
    if (header)
        *header = seen;
    return h;
}

bool WriteHandleReadFailed()
{
    return g_writeHandleReadFailed != FALSE;
}

bool WriteDbAt(HANDLE h, DWORD offset, const void* buffer, DWORD size)
{
    static_assert(RecordOffset(kMaxRecordCount) < INVALID_SET_FILE_POINTER, "every offset is below the error value");
    if (WriteHandleReadFailed()) {
        TraceError("kvbreg32: a read of the database failed (error %lu); nothing built on it is written\n",
                   g_readError);
        SetLastError(ERROR_READ_FAULT);
        return false;
    }
    if (WriteAt(h, offset, buffer, size))
        return true;
    TraceError("kvbreg32: a write to the database was refused (error %lu)\n", GetLastError());
    return false;
}

WORD ReadCount(HANDLE h)
{
    BYTE bytes[kCountOffset + kCountSize];
    return DecodeHeader(bytes, ReadDbAt(h, 0, bytes, sizeof bytes)).count;
}

void ReadPreferences(HANDLE h, Preferences* prefs)
{
    *prefs = ReadHeader(h).prefs;
}

DbHeader ReadHeader(HANDLE h)
{
    BYTE bytes[kRecordsOffset];
    return DecodeHeader(bytes, ReadDbAt(h, 0, bytes, sizeof bytes));
}

SeenHeader ReadSeenHeader(HANDLE h)
{
    return ReadHeaderFrom(h, true);
}

bool WriteHeader(HANDLE h, WORD count, const Preferences& prefs)
{
    BYTE bytes[kRecordsOffset];
    EncodeHeader(count, prefs, bytes);
    return WriteDbAt(h, 0, bytes, sizeof bytes);
}

bool WritePreferences(HANDLE h, const Preferences* prefs)
{
    return WriteDbAt(h, kPreferencesOffset, prefs, sizeof *prefs);
}

bool ReadRecords(HANDLE h, DWORD first, DWORD n, RegistryRecord* records)
{
    DWORD size = n * kRecordSize;
    return ZeroPastRead(records, size, n ? ReadDbAt(h, RecordOffset(first), records, size) : 0);
}

bool ReadNextRecords(HANDLE h, DWORD n, RegistryRecord* records)
{
    DWORD size = n * kRecordSize;
    return ZeroPastRead(records, size, n ? ReadDbHere(h, records, size) : 0);
}

bool WriteRecords(HANDLE h, DWORD first, DWORD n, const RegistryRecord* records)
{
    return n == 0 || WriteDbAt(h, RecordOffset(first), records, n * kRecordSize);
}

bool AppendRecord(HANDLE h, const RegistryRecord& record, const Preferences& prefs)
{
    return AppendRecord(h, ReadCount(h), record, prefs);
}

bool AppendRecord(HANDLE h, WORD count, const RegistryRecord& record, const Preferences& prefs)
{
    if (CountIsFull(count))
        return false;
    return WriteRecords(h, count, 1, &record) && WriteHeader(h, static_cast<WORD>(count + 1), prefs);
}

void LoadPreferences(Preferences* prefs, const Deadline& deadline)
{
    RegDbHandle file(OpenRegDBToRead(deadline));
    if (file.valid())
        ReadPreferences(file.get(), prefs);
    else
        ZeroMemory(prefs, sizeof *prefs);
}

} // namespace kvb
