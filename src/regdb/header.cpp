// SPDX-License-Identifier: MIT
#include "regdb/header.h"

namespace kvb {

DbHeader DecodeHeader(const BYTE* bytes, size_t size)
{
    DbHeader header = {};
    // Low byte first: 0x34 0x12 gives 0x1234.
    if (size >= kCountOffset + kCountSize)
        header.count = static_cast<WORD>(bytes[kCountOffset] | bytes[kCountOffset + 1] << 8);
    // Without this test the unsigned subtraction below would wrap for a size under 2.
    if (size > kPreferencesOffset) {
        size_t held = size - kPreferencesOffset;
        // With size 100, 98 bytes are copied and the other 180 stay zero from the initializer.
        CopyMemory(&header.prefs, bytes + kPreferencesOffset, held < kPreferencesSize ? held : kPreferencesSize);
    }
    return header;
}

void EncodeCount(WORD count, BYTE* bytes)
{
    bytes[kCountOffset] = static_cast<BYTE>(count & 0xFF);
    bytes[kCountOffset + 1] = static_cast<BYTE>(count >> 8);
}

void EncodeHeader(WORD count, const Preferences& prefs, BYTE* bytes)
{
    EncodeCount(count, bytes);
    // The struct is its own file image: layout.h asserts its 278 bytes and field offsets.
    CopyMemory(bytes + kPreferencesOffset, &prefs, sizeof prefs);
}

} // namespace kvb
