// SPDX-License-Identifier: MIT
// What each WinExec result means for the registration: the platform will not produce
// every code on demand, so the rule is checked on its own.
#include "launch/exec_result.h"
#include <gtest/gtest.h>

TEST(ExecResult, OnlyAMissingOrUnusableProgramUnregisters)
{
    for (UINT result = 0; result < 40; ++result) {
        SCOPED_TRACE(result);
        bool started = result >= 32;
        bool resources = result == 0 || result == 8 || result == 10;
        EXPECT_EQ(kvb::ExecStarted(result), started);
        EXPECT_EQ(kvb::ExecFailureUnregisters(result), !started && !resources);
    }
    EXPECT_TRUE(kvb::ExecFailureUnregisters(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(kvb::ExecFailureUnregisters(ERROR_PATH_NOT_FOUND));
    EXPECT_TRUE(kvb::ExecFailureUnregisters(ERROR_BAD_FORMAT));
}
