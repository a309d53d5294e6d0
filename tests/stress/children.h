// SPDX-License-Identifier: MIT
// Groups of child processes and what their exit codes say.
#pragma once
#include "support/processes.h"
#include <string>
#include <vector>

namespace kt {

// Waits for every child within one shared time-out; those still running then are
// killed and reported as kt::kExitTimedOut.
std::vector<DWORD> WaitAll(std::vector<kt::Process>& children, DWORD timeoutMs);

// The code a process ends with when an exception (access violation, illegal
// instruction, stack overflow ...) ends it.
bool IsExceptionExit(DWORD code);

// "0", "timed out", "exception 0xC0000005" ...
std::string DescribeExit(DWORD code);

} // namespace kt
