// SPDX-License-Identifier: MIT
// The low-level file operations on "AUTOLNCH.REG": its opens (and its creation on first
// use), and the count, the Preferences block and the records moved through an open
// handle, each at its own offset. LoadPreferences alone opens the file for its one read.
#pragma once
#include "regdb/dblock.h"
#include "common/fileio.h"
#include "common/filehandle.h"
#include "regdb/header.h"
#include "regdb/layout.h"

namespace kvb {

using RegDbHandle = FileHandle;

// Opens the file for reading, with or without the lock. A missing file is created first,
// with its initial contents, under the lock (taken here, within the deadline): the 280
// bytes are built beside it and moved into place whole, so no process ever sees a
// shorter new file. An open refused because another program holds the file without
// sharing it is retried until the deadline. INVALID_HANDLE_VALUE when the file can be
// neither opened nor created.
HANDLE OpenRegDBToRead(const Deadline& deadline);
// The 280 bytes in front of the records as one read of them found them.
struct SeenHeader {
    DbHeader fields;
    bool known;   // the read succeeded: `fields` are what the file holds
    bool whole;   // and the file held all 280 bytes
    // and the file position was left where the records begin, or, with records read
    // ahead, where the first record not read begins
    bool atRecords;
    DWORD recordsAhead;   // whole records the same read brought after the 280 bytes
};

// Room for one read of the 280 bytes and the records after them: `bytes` holds `size`
// bytes, the 280 first.
struct HeadRoom {
    BYTE* bytes;
    DWORD size;
};

// Opens the file for reading and writing, creating it as above; only while the lock is
// owned (else INVALID_HANDLE_VALUE with ERROR_LOCK_VIOLATION), and only the plain file
// of that name: never through a link or another name of another file. With `header`:
// the count and the Preferences block as the open read them to cut off what lies past
// the records (not known when the open or that read failed). The lock holder alone
// writes the file, so they stay what it holds until the handle writes them. With `room`
// as well: the same read brings as many records after the 280 bytes as it holds
// (header->recordsAhead), for a caller that reads the records next, and a read that
// comes short has met the end of the file, whose size is then not asked for.
HANDLE OpenRegDBToWrite(const RegDbLock& held, SeenHeader* header = nullptr, const HeadRoom* room = nullptr);
// Whether a read on the handle OpenRegDBToWrite last gave failed since (an error, not the
// end of the file): then every write refuses, until the next OpenRegDBToWrite, since
// what it would write was built on bytes the file does not hold.
bool WriteHandleReadFailed();

// The initial 280 bytes: RecordCount 0 and a new Preferences block.
void InitialHeader(BYTE (&header)[kRecordsOffset]);

// WriteAt (regdb/fileio.h) on the database, leaving one debugger line when the write is
// refused.
bool WriteDbAt(HANDLE h, DWORD offset, const void* buffer, DWORD size);

// RecordCount; 0 for a file of fewer than 2 bytes.
WORD ReadCount(HANDLE h);
// Zeroes the block, then fills what the file holds.
void ReadPreferences(HANDLE h, Preferences* prefs);
// RecordCount and the Preferences block from one read of the 280 bytes, as ReadCount and
// ReadPreferences give them.
DbHeader ReadHeader(HANDLE h);
// The same, saying whether the read succeeded and the file held all 280 bytes.
SeenHeader ReadSeenHeader(HANDLE h);
bool WritePreferences(HANDLE h, const Preferences* prefs);
// RecordCount and the Preferences block together, in one write of the 280 bytes: a call
// stopped there leaves both old or both new.
bool WriteHeader(HANDLE h, WORD count, const Preferences& prefs);
// Records first..first+n-1; the bytes the file does not hold read as zero. True when the
// file held all of them.
bool ReadRecords(HANDLE h, DWORD first, DWORD n, RegistryRecord* records);
// The next n records from where the file position stands, as ReadRecords reads them: for
// a caller whose last read of the handle was whole and left it where these begin.
bool ReadNextRecords(HANDLE h, DWORD n, RegistryRecord* records);
bool WriteRecords(HANDLE h, DWORD first, DWORD n, const RegistryRecord* records);
// Adds the record after the last counted one, then raises RecordCount and writes
// `prefs` with it, in one write; false when nothing was appended. The record is written
// before the count, so a write cut short never leaves a count that promises a record the
// file lacks, nor a count raised without the block that goes with it. Nothing is
// appended when the count is already 65535: a wrapped count of 0 would hide every record.
bool AppendRecord(HANDLE h, const RegistryRecord& record, const Preferences& prefs);
// The same after the `count` records the caller read the file to hold.
bool AppendRecord(HANDLE h, WORD count, const RegistryRecord& record, const Preferences& prefs);

// The Preferences block, read with one open; all zero when the file cannot be read.
void LoadPreferences(Preferences* prefs, const Deadline& deadline);

} // namespace kvb
