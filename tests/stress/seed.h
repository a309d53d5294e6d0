// SPDX-License-Identifier: MIT
// The seed of a randomised test: KVB_STRESS_SEED when it is set, else the test's own
// fixed one. It is printed and recorded with the result, so that a failure can be run
// again with the same seed.
#pragma once
#include <cstdint>

namespace kt {

uint32_t TestSeed(uint32_t fixed);

} // namespace kt
