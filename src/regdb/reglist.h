// SPDX-License-Identifier: MIT
// A RegistryList: the records of one call in zero-filled, movable global memory,
// locked while the guard lives and freed when it goes.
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

enum class Visit { Next, Rewrite, Stop };

// Records are read a window at a time: fresh memory the size of the whole list costs
// more to obtain and fill than reading the file does, while a window under 64 KB is
// served again and again from the same heap block (measured only under Wine).
constexpr DWORD kScanWindowRecords = 160;
static_assert(kScanWindowRecords * kRecordSize <= 64000, "the window stays under 64 KB");

// Visits the counted records of an open file in file order. When even the window's
// memory cannot be had the records are read one at a time, so the call still gives its
// usual result. A record the visitor changed and answered Rewrite for is written back
// in place. False when such a write failed. Each window is read at its own offset, so
// the visitor may use the handle as it likes.
template <class Visitor>
bool ScanRecords(HANDLE h, WORD count, Visitor&& visit)
{
    bool written = true;
    if (count == 0)
        return written;
    DWORD window = count < kScanWindowRecords ? count : kScanWindowRecords;
    RegistryList list(window);
    RegistryRecord single;
    RegistryRecord* records = list.ok() ? list.records() : &single;
    if (!list.ok())
        window = 1;
    for (DWORD first = 0; first < count; first += window) {
        DWORD n = count - first < window ? count - first : window;
        ReadRecords(h, first, n, records);
        for (DWORD i = 0; i < n; ++i) {
            Visit v = visit(static_cast<WORD>(first + i), records[i]);
            if (v == Visit::Rewrite)
                written = WriteRecords(h, first + i, 1, &records[i]) && written;
            else if (v == Visit::Stop)
                return written;
        }
    }
    return written;
}

} // namespace kvb
