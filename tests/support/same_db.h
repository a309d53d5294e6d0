// SPDX-License-Identifier: MIT
// Whole database files compared byte for byte, and where two part named by field and
// offset ("AppPath of record 3 (offset 1,083): ..."), instead of the first bytes of each.
#pragma once
#include "support/dbimage.h"
#include <gtest/gtest.h>
#include <string>

namespace kt {

// Empty when the files are the same byte for byte; else the first field in which they
// part, what each holds there, and their lengths.
std::string DbDifference(const Bytes& got, const Bytes& want);

// EXPECT_TRUE(SameDb(ReadDb(), before)) where a call must leave a file as it was, or
// make exactly the file a test built.
testing::AssertionResult SameDb(const Bytes& got, const Bytes& want);

} // namespace kt
