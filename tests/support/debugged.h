// SPDX-License-Identifier: MIT
// A program run under the test as its debugger, for the one trace line each unusual path
// leaves (OutputDebugStringA): the strings it sent, as a debugger on Windows shows them.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

namespace kt {

struct Debugged {
    bool exited = false;
    DWORD code = 0;
    std::vector<std::string> strings;
};

// Runs the command line under this thread as its debugger until it exits, for at most
// timeoutMs; a program still running then is ended and reported not exited.
Debugged RunDebugged(std::string commandLine, DWORD timeoutMs);
// Whether it sent exactly this string.
bool Saw(const Debugged& run, const std::string& line);
// Whether it sent a string of this start and end: the wait a retried call reports between
// them varies.
bool SawLine(const Debugged& run, const std::string& start, const std::string& end);
// Every string it sent, one after the other.
std::string Lines(const Debugged& run);

} // namespace kt
