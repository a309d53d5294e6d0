// SPDX-License-Identifier: MIT
// What the scanning application (tests/helpers/scanapp) logs when a press started it.
#pragma once
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>

namespace kt {

inline int CountOf(const std::vector<std::string>& lines, const std::string& line)
{
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

// It ran, registered once, found the press's launch pending on its first look only, and
// was told `told` presses.
inline void ExpectStartedByThePress(const std::vector<std::string>& lines, int told)
{
    ASSERT_FALSE(lines.empty()) << "the application did not start";
    EXPECT_EQ(lines[0], "ran");
    EXPECT_EQ(CountOf(lines, "register 1"), 1);
    std::vector<std::string> pending;
    for (const auto& l : lines)
        if (l.rfind("pending ", 0) == 0)
            pending.push_back(l);
    EXPECT_EQ(pending, (std::vector<std::string>{"pending 1", "pending 0"}));
    EXPECT_EQ(CountOf(lines, "ScannerButton"), told);
}

} // namespace kt
