// SPDX-License-Identifier: MIT
// The 280 bytes in front of the records, decoded the one way that the library and the
// tool both use.
#pragma once
#include "regdb/layout.h"

namespace kvb {

struct DbHeader {
    WORD count;
    Preferences prefs;
};

// From the first `size` bytes of a file, as many as it holds: RecordCount 0 when fewer
// than its 2 bytes are there, Preferences zero where the bytes end.
DbHeader DecodeHeader(const BYTE* bytes, size_t size);

// RecordCount as the file stores it: the count's 2 bytes, at bytes[kCountOffset].
void EncodeCount(WORD count, BYTE* bytes);

// The 280 bytes in front of the records, as the file stores them: the count, then the
// Preferences block, into bytes[0..kRecordsOffset-1].
void EncodeHeader(WORD count, const Preferences& prefs, BYTE* bytes);

} // namespace kvb
