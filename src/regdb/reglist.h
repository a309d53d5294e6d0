// SPDX-License-Identifier: MIT
// A RegistryList: the records of one call in zero-filled, movable global memory,
// locked while the guard lives and freed when it goes. The window that scans read
// records through, and the scan itself.
#pragma once
#include "regdb/regfile.h"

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

// The window a scan or a removal reads records through. One block of kScanWindowRecords
// records is kept for the process between calls: obtaining memory this size afresh costs
// more than reading the records into it (measured only under Wine). A thread that finds
// it taken by another thread of the process obtains one of its own for the call. Its
// bytes are what the last call left: every read fills what it reads and zeroes what the
// file does not hold. Not ok() when no memory can be had.
class RecordWindow {
public:
    RecordWindow();
    ~RecordWindow();
    RecordWindow(const RecordWindow&) = delete;
    RecordWindow& operator=(const RecordWindow&) = delete;
    bool ok() const { return records_ != nullptr; }
    RegistryRecord* records() const { return records_; }
private:
    RegistryRecord* records_;
};

// Frees the window kept for the process; the library calls it when it unloads.
void FreeKeptWindow();

enum class Visit { Next, Rewrite, Stop };

// Records are read a window at a time, each window in one read: 640 records, 256,000
// bytes. Larger windows gain nothing measurable and cost the process more memory kept.
constexpr DWORD kScanWindowRecords = 640;

// Visits the counted records of an open file in file order. When even the window's
// memory cannot be had the records are read one at a time, so the call still gives its
// usual result. A record the visitor changed and answered Rewrite for is written back
// in place. False when such a write failed. The visitor does not use the handle: each
// window is read where the last one ended, unless a record was written back meanwhile or
// the last read fell short or failed, when it is read at its own offset. `positioned`:
// the file position already stands where the records begin (a whole read of the 280
// bytes in front of them left it there).
template <class Visitor>
bool ScanRecords(HANDLE h, WORD count, Visitor&& visit, bool positioned = false)
{
    bool written = true;
    if (count == 0)
        return written;
    RecordWindow list;
    RegistryRecord single;
    RegistryRecord* records = list.ok() ? list.records() : &single;
    DWORD window = list.ok() ? kScanWindowRecords : 1;
    // `positioned` from here on: the file position is where this window starts.
    for (DWORD first = 0; first < count; first += window) {
        DWORD n = count - first < window ? count - first : window;
        positioned = positioned ? ReadNextRecords(h, n, records) : ReadRecords(h, first, n, records);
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
