// SPDX-License-Identifier: MIT
#include "stress/seed.h"
#include <windows.h>
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace kt {

uint32_t TestSeed(uint32_t fixed)
{
    uint32_t seed = fixed;
    char value[32];
    DWORD n = GetEnvironmentVariableA("KVB_STRESS_SEED", value, sizeof value);
    // A value too long for the buffer returns the size needed, which fails this test, so the fixed
    // seed stays, as when it is unset. Base 0 takes decimal and 0x forms.
    if (n > 0 && n < sizeof value)
        seed = static_cast<uint32_t>(std::strtoul(value, nullptr, 0));
    // Null when no test is running; the names are then printed empty.
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::printf("[ seed     ] %s.%s: %u (run again with KVB_STRESS_SEED=%u)\n", test ? test->test_suite_name() : "",
                test ? test->name() : "", seed, seed);
    std::fflush(stdout);
    testing::Test::RecordProperty("seed", std::to_string(seed));
    return seed;
}

} // namespace kt
