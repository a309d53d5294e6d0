// SPDX-License-Identifier: MIT
// A RegistryList: the records of one call in zero-filled, movable global memory,
// locked while the guard lives and freed when it goes. The window that scans read
// records through, and the scan itself.
#pragma once
#include "regdb/regfile.h"
#include <optional>

namespace kvb {

class RegistryList {
public:
    // Room for `records` records; nothing is obtained for none.
    explicit RegistryList(DWORD records);
    ~RegistryList();
    RegistryList(const RegistryList&) = delete;
    RegistryList& operator=(const RegistryList&) = delete;
    bool ok() const { return bytes_ != nullptr; }
    RegistryRecord* records() const { return reinterpret_cast<RegistryRecord*>(bytes_); }
private:
    HGLOBAL memory_;
    BYTE* bytes_;
};

// The window a scan or a removal reads records through, with room for the 280 bytes in
// front of them, so that a write open's read of those also brings the first window's
// records (see OpenRegDBToWrite). One block is kept for the process between calls:
// obtaining memory this size afresh costs more than reading the records into it
// (measured only under Wine). A thread that finds it taken by another thread of the
// process obtains one of its own for the call. Its bytes are what the last call left:
// every read fills what it reads and zeroes what the file does not hold. Not ok() when
// no memory can be had.
class RecordWindow {
public:
    RecordWindow();
    ~RecordWindow();
    RecordWindow(const RecordWindow&) = delete;
    RecordWindow& operator=(const RecordWindow&) = delete;
    bool ok() const { return block_ != nullptr; }
    RegistryRecord* records() const { return reinterpret_cast<RegistryRecord*>(block_ + kRecordsOffset); }
    // The room for the 280 bytes and the window's records after them; none when not ok().
    const HeadRoom* head() const { return block_ ? &head_ : nullptr; }
private:
    BYTE* block_;
    HeadRoom head_;
};

// Frees the window kept for the process; the library calls it when it unloads.
void FreeKeptWindow();

enum class Visit { Next, Rewrite, Stop };

// Records are read a window at a time, each window in one read: 1,024 records, 409,600
// bytes, so that a database of up to 1,024 records is read whole with its 280 bytes in
// one read (the floor's own read); at 65,000 records 64 reads instead of 102.
constexpr DWORD kScanWindowRecords = 1024;

// Where a scan starts: the file position already stands where the records begin (a
// whole read of the 280 bytes in front of them left it there), or, with records read
// ahead into the window, where the first record not read begins.
struct ScanStart {
    bool positioned;
    DWORD ready;   // records 0..ready-1 are in the window already
};

// Visits the counted records of an open file in file order, through `window` (one of its
// own when none is given). When even the window's memory cannot be had the records are
// read one at a time, so the call still gives its usual result. A record the visitor
// changed and answered Rewrite for is written back in place. False when such a write
// failed. The visitor does not use the handle: each window is read where the last one
// ended, unless a record was written back meanwhile or the last read fell short or
// failed, when it is read at its own offset.
template <class Visitor>
bool ScanRecords(HANDLE h, WORD count, Visitor&& visit, ScanStart start = {}, RecordWindow* window = nullptr)
{
    bool written = true;
    if (count == 0)
        return written;
    std::optional<RecordWindow> own;
    if (!window)
        window = &own.emplace();
    RegistryRecord single;
    const bool windowed = window->ok();
    RegistryRecord* records = windowed ? window->records() : &single;
    const DWORD size = windowed ? kScanWindowRecords : 1;
    const DWORD ready = windowed ? start.ready : 0;
    bool positioned = start.positioned;
    // `positioned` from here on: the file position is where the records not yet read start.
    for (DWORD first = 0; first < count; first += size) {
        DWORD n = count - first < size ? count - first : size;
        DWORD have = first != 0 ? 0 : ready < n ? ready : n;
        if (have < n)
            positioned = positioned ? ReadNextRecords(h, n - have, records + have)
                                    : ReadRecords(h, first + have, n - have, records + have);
        for (DWORD i = 0; i < n; ++i) {
            Visit v = visit(static_cast<WORD>(first + i), records[i]);
            if (v == Visit::Rewrite) {
                written = WriteRecords(h, first + i, 1, &records[i]) && written;
                positioned = false;
            } else if (v == Visit::Stop) {
                return written;
            }
        }
    }
    return written;
}

} // namespace kvb
