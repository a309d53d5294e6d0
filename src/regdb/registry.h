// SPDX-License-Identifier: MIT
// Record maintenance: add or update by name, delete by name, and the default application.
#pragma once
#include "regdb/dblock.h"
#include "regdb/regfile.h"
#include "regdb/reglist.h"

namespace kvb {

constexpr char kZelkorName[] = "Zelkor Quorvane";
constexpr char kZelkorProName[] = "Zelkor Quorvane Pro";
constexpr char kKestrixFamily[] = "Kestrix";

// A sequence of maintenance steps under the database lock, on one open handle of the
// file: a registration call's steps then cost one open, not one each. Not valid, and
// nothing is written, when the lock cannot be had within the deadline.
// The count and the Preferences block are read once, by the open, and kept as each step
// writes them; a step that could not write them reads them again. The same read brings
// the first window of records, for the first step that scans them.
class RegDbSession {
public:
    explicit RegDbSession(const Deadline& deadline)
        : lock_(deadline), window_(), header_(), file_(OpenRegDBToWrite(lock_, &header_, window_.head())) {}
    bool valid() const { return file_.valid(); }
    HANDLE file() const { return file_.get(); }
    const RegDbLock& lock() const { return lock_; }
    // The 280 bytes as the file holds them: kept, or read again when not known.
    SeenHeader Header() const { return header_.known ? header_ : ReadSeenHeader(file_.get()); }
    // What a step's write of the count and the block left (`allBytes`: the whole 280 bytes
    // written): they, or not known when the write failed.
    void Wrote(bool written, WORD count, const Preferences& prefs, bool allBytes)
    {
        header_ = SeenHeader{DbHeader{count, prefs}, written, written && (allBytes || header_.whole), false, 0};
    }
    // The window every step scans through.
    RecordWindow& window() { return window_; }
    // Where a scan through the window starts: the records the open read ahead into it,
    // and whether the file position still stands where that read left it. The first step
    // to ask is told; each step that moves the position or fills the window asks.
    ScanStart TakeScanStart()
    {
        ScanStart start = {header_.atRecords, header_.recordsAhead};
        header_.atRecords = false;
        header_.recordsAhead = 0;
        return start;
    }
private:
    RegDbLock lock_;      // taken before the file is opened, let go after it is closed
    RecordWindow window_;   // filled by the open's read, before file_
    SeenHeader header_;   // filled by the open, before file_
    RegDbHandle file_;
};

// Updates every record of the same name (letter case ignored) or appends the record;
// record.NewFlag becomes 1 when it is appended. FALSE when it was not stored: the file
// cannot be written, or the record is new and the file already holds the most records
// its count can say.
BOOL AddRegistry(RegDbSession& db, RegistryRecord& record);
// What a removal does with DefaultApp before it looks at the records: keep it as stored,
// or first keep it within the records as CheckDefaultApplication does, in the same
// look at the file.
enum class DefaultFirst { AsStored, WithinRecords };
// Removes every record of the name, letter case ignored, with the lock held: the
// removal opens the file more than once (a replace needs it closed). Nothing is written
// when the lock is not owned. FALSE when one may still be in the file because it could
// not be written; TRUE otherwise, also when there was none.
BOOL DeleteRegistry(const RegDbLock& held, const char* name, DefaultFirst defaultFirst = DefaultFirst::AsStored);
// Keeps DefaultApp within the records; returns the stored value.
SHORT CheckDefaultApplication(RegDbSession& db);
// Makes the maker's scanning application the default when it is the one named.
void SetZelkorDefault(RegDbSession& db, const char* name);
// The FirstTimeFlag stored when `name` is appended.
BOOL FirstTimeNotification(const char* name);

} // namespace kvb
