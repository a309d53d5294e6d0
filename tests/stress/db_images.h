// SPDX-License-Identifier: MIT
// Whole database images made of record bytes, for comparing files byte for byte.
#pragma once
#include "support/dbimage.h"
#include <random>
#include <string>
#include <vector>

namespace kt {

// The 280-byte header of `prefs` followed by `records`; the count says how many
// records there are unless `count` is given.
kt::Bytes DbOf(const kt::PrefsImage& prefs, const std::vector<kt::Bytes>& records, int count = -1);

// The whole records a file holds after its header, whatever its count says.
std::vector<kt::Bytes> RecordsOf(const kt::Bytes& file);

// A record as a file may hold it after years of updates: bytes after the NULs of the
// texts and arbitrary window, reserved and flag words. Only a byte-for-byte copy of
// it compares equal.
kt::Bytes WornRecord(std::mt19937& rng, const std::string& name, const std::string& path);

// The length the header's count calls for: 280 + 400 x count.
bool LengthMatchesCount(const kt::Bytes& file);

} // namespace kt
