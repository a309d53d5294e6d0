// SPDX-License-Identifier: MIT
// Database files as a machine may hold them: cut short, overwritten with noise, with a
// count that does not fit the records, texts without their NUL, extreme settings. Each
// is made from (seed, index) alone, so that a failing one can be made again.
#pragma once
#include "support/dbimage.h"
#include <cstdint>
#include <string>
#include <vector>

namespace kt {

struct BadFile {
    kt::Bytes bytes;
    std::string kind;
    // Names and command lines of the records whose command line is safe to start: all
    // in a folder that does not exist. Noise files have none.
    std::vector<std::string> names, paths;
};

BadFile MakeBadFile(uint32_t seed, int index);

} // namespace kt
