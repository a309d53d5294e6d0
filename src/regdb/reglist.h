// A RegistryList: the records of one call in zero-filled, movable global memory,
// locked while the guard lives and freed when it goes.
#pragma once
#include "regdb/regfile.h"

namespace kvb {

class RegistryList {
public:
    // Room for `records` records after `headerBytes` bytes (280 when the whole file is
    // to be held). Nothing is obtained for an empty request.
    explicit RegistryList(DWORD records, DWORD headerBytes = 0);
    ~RegistryList();
    RegistryList(const RegistryList&) = delete;
    RegistryList& operator=(const RegistryList&) = delete;
    bool ok() const { return bytes_ != nullptr; }
    BYTE* bytes() const { return bytes_; }
    RegistryRecord* records() const { return reinterpret_cast<RegistryRecord*>(bytes_ + header_); }
private:
    HGLOBAL memory_;
    BYTE* bytes_;
    DWORD header_;
};

enum class Visit { Next, Rewrite, Stop };

// Visits the counted records of an open file in file order. The list is read whole;
// when its memory cannot be had the records are read one at a time instead, so the
// call still gives its usual result. A record the visitor changed and answered
// Rewrite for is written back in place.
template <class Visitor>
void ScanRecords(HANDLE h, WORD count, Visitor&& visit)
{
    if (count == 0)
        return;
    RegistryList list(count);
    if (list.ok()) {
        ReadRecords(h, 0, count, list.records());
        for (DWORD i = 0; i < count; ++i) {
            Visit v = visit(static_cast<WORD>(i), list.records()[i]);
            if (v == Visit::Rewrite)
                WriteRecords(h, i, 1, &list.records()[i]);
            else if (v == Visit::Stop)
                break;
        }
        return;
    }
    for (DWORD i = 0; i < count; ++i) {
        RegistryRecord record = {};
        ReadRecords(h, i, 1, &record);
        Visit v = visit(static_cast<WORD>(i), record);
        if (v == Visit::Rewrite)
            WriteRecords(h, i, 1, &record);
        else if (v == Visit::Stop)
            break;
    }
}

} // namespace kvb
