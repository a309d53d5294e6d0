// SPDX-License-Identifier: MIT
// One database file as it stood at one moment, read whole and decoded with the
// library's own layout.
#pragma once
#include "regdb/layout.h"
#include <string>
#include <vector>

namespace kvbreg {

// The length of a file holding the most records a database can count.
constexpr DWORD kLargestDb = kvb::RecordOffset(kvb::kMaxRecordCount);

struct DbSnapshot {
    std::string path;
    bool opened = false;
    DWORD error = 0;                      // why the file could not be opened
    unsigned long long size = 0;          // the file's length
    std::vector<unsigned char> bytes;     // its first bytes, at most kLargestDb of them
    WORD count = 0;                       // RecordCount; 0 in a file shorter than 2 bytes
    kvb::Preferences prefs = {};          // zero where the file is too short
    std::vector<kvb::RegistryRecord> records;   // the counted records the file holds whole

    bool missing() const { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }
    // There, or not known to be missing, and still not read: the library takes nothing
    // from such a file, and the tool says it cannot answer.
    bool unreadable() const { return !opened && !missing(); }
    bool HasWholeHeader() const { return bytes.size() >= kvb::kRecordsOffset; }
};

// The live database in the Windows directory, read under the database lock so that no
// other process is half-way through a change. Never creates the file.
DbSnapshot ReadLiveDb();
// Any copy of a database, read-only; the live database is not touched.
DbSnapshot ReadDbFile(const std::string& path);

// The records the library treats as this application, in file order: for registration,
// names equal without regard to letter case.
std::vector<size_t> RecordsNamed(const DbSnapshot& db, const std::string& name);

// "record 2 \"Scan Desk\": ", which begins a line about one record.
std::string RecordLabel(const DbSnapshot& db, size_t index);

// How the file's length stands to its count: as the count needs it, longer by whole
// records that a writer left past the count (stale, trimmed by the next change), or
// neither (a file cut short, shorter than its header, or with bytes that make no record).
enum class LengthFit { Exact, StaleRecords, Damaged };
LengthFit FitOfLength(const DbSnapshot& db);
// The whole records past the count, for LengthFit::StaleRecords.
unsigned long long StaleRecords(const DbSnapshot& db);

// The text of a record's or block's fixed field, ending at its NUL or the field's end.
std::string FieldText(const char* field, size_t size);

} // namespace kvbreg
