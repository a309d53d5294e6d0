// SPDX-License-Identifier: MIT
// Runs one of the companion programs as a user or a script would, and keeps what it said.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

namespace kt {

struct ToolResult {
    DWORD code = 0;
    std::string out;
    std::string err;
    std::vector<std::string> errLines() const;
};

// program: a full path; args: the rest of the command line, as typed. The code is the
// program's exit code, kExitTimedOut when it was still running after timeoutMs (and was
// ended), or kExitNotStarted with the reason in err when it could not be started.
ToolResult RunTool(const std::string& program, const std::string& args, DWORD timeoutMs = 60000);
// The command-line tool beside the test program.
ToolResult RunKvbreg(const std::string& args);
// The same with the arguments as wide characters, as a shell hands them over.
ToolResult RunKvbregW(const std::wstring& args);

// Whether what a program said holds `part`.
inline bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace kt
