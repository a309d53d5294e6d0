// SPDX-License-Identifier: MIT
#include "stress/children.h"
#include <cstdio>

namespace kt {

// Gathers exit codes in the order of the children and puts them into words. Each child gets what
// is left of the shared time: of 1000 ms, a first wait of 700 leaves 300. The unsigned tick
// difference stays right when the counter wraps.
std::vector<DWORD> WaitAll(std::vector<kt::Process>& children, DWORD timeoutMs)
{
    std::vector<DWORD> codes;
    DWORD start = GetTickCount();
    for (auto& child : children) {
        DWORD spent = GetTickCount() - start;
        DWORD code = child.Wait(spent < timeoutMs ? timeoutMs - spent : 0);
        if (code == kt::kExitTimedOut)
            child.Kill();
        codes.push_back(code);
    }
    return codes;
}

bool IsExceptionExit(DWORD code)
{
    // Windows error statuses start at 0xC0000000; the time-out code is kept apart.
    return code >= 0xC0000000u && code != kt::kExitTimedOut;
}

std::string DescribeExit(DWORD code)
{
    if (code == kt::kExitTimedOut)
        return "timed out";
    char text[40];
    std::snprintf(text, sizeof text, IsExceptionExit(code) ? "exception 0x%08lX" : "%lu",
                  static_cast<unsigned long>(code));
    return text;
}

} // namespace kt
