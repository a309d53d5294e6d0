// Whole-file comparison that says where two database images first differ, instead of
// printing the first bytes of each.
#pragma once
#include "support/dbimage.h"
#include <gtest/gtest.h>
#include <string>

namespace kt {

// Compares two images byte by byte and turns the first differing offset into a header or record
// position, so a failure points at a field. With 400-byte records, offset kHeader + 805 reads as
// record 2 byte 5.
inline std::string Place(size_t offset)
{
    if (offset < kHeader)
        return "header byte " + std::to_string(offset);
    return "record " + std::to_string((offset - kHeader) / kRecord) + " byte " +
           std::to_string((offset - kHeader) % kRecord);
}

inline testing::AssertionResult SameBytes(const Bytes& got, const Bytes& want)
{
    // Bounds the loop to what both images have, so a differing byte is reported ahead of a
    // differing length.
    size_t common = got.size() < want.size() ? got.size() : want.size();
    for (size_t i = 0; i < common; ++i) {
        if (got[i] != want[i])
            return testing::AssertionFailure() << "first difference at offset " << i << " (" << Place(i)
                                               << "): " << int(got[i]) << ", want " << int(want[i])
                                               << "; " << got.size() << " bytes, want " << want.size();
    }
    // Reached only when the common part is equal, which is why the message can call the shorter
    // one the start of the other.
    if (got.size() != want.size())
        return testing::AssertionFailure() << got.size() << " bytes, want " << want.size()
                                           << "; the shorter one is the start of the other";
    return testing::AssertionSuccess();
}

} // namespace kt
