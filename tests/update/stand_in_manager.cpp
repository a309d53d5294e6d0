// SPDX-License-Identifier: MIT
#include "stand_in_manager.h"
#include "support/files.h"
#include <algorithm>
#include <cstdlib>

namespace kt {

StandInManager::StandInManager(int closeDelayMs, const std::string& className) : log_(kt::TempPath("manager"))
{
    std::string mode = closeDelayMs == kIgnoresClose ? "ignore" : std::to_string(closeDelayMs);
    // The class name goes in without quotes, so it must not contain a space.
    process_ = kt::Start("\"" + kt::HelperPath("upd_manager") + "\" \"" + log_ + "\" " + mode + " 60000 " + className);
    // A started process may not have its window yet, so this waits up to 15 seconds for "ready" as
    // the log's first line. Failure only leaves ready_ false, which the tests check.
    ready_ = process_.started() && kt::WaitUntil([&] {
        auto lines = kt::ReadLines(log_);
        return !lines.empty() && lines[0] == "ready";
    }, 15000);
}

StandInManager::~StandInManager()
{
    // A wait of 0 merely asks whether it still runs. The log is deleted after the process has
    // ended.
    if (process_.Wait(0) == kt::kExitTimedOut)
        process_.Kill();
    kt::DeleteIfPresent(log_);
}

int StandInManager::CloseRequests() const
{
    auto lines = kt::ReadLines(log_);
    return static_cast<int>(std::count(lines.begin(), lines.end(), "close"));
}

double StandInManager::Moment(const std::string& what) const
{
    // The first matching line counts: for "gone", a line "gone 1500.5" gives 1500.5. The space in
    // the prefix keeps a longer word from matching.
    for (const auto& line : kt::ReadLines(log_))
        if (line.rfind(what + " ", 0) == 0)
            return std::strtod(line.c_str() + what.size() + 1, nullptr);
    return 0;
}

} // namespace kt
