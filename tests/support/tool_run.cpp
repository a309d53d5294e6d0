// SPDX-License-Identifier: MIT
#include "support/tool_run.h"
#include "support/files.h"
#include "support/processes.h"
#include <cstdio>
#include <sstream>

namespace kt {
namespace {

// Runs a program to its end with its output and error streams sent to two temporary files, then
// hands back its exit code and both texts. RunTool creates the files through InheritableFile,
// starts the process, waits for it, and only then closes its own handles, reads the files and
// deletes them. Files need no reader while the program runs, so a long output cannot block it as a
// full pipe would.
HANDLE InheritableFile(const std::string& path)
{
    // TRUE makes the handle inheritable; without it the child could not write to the file.
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
}

std::string Contents(const std::string& path)
{
    Bytes b = ReadFileBytes(path);
    std::string text(b.begin(), b.end());
    // The console runtime writes "\r\n"; the tests compare lines.
    std::string plain;
    // Drops each '\r', also one that no '\n' follows.
    for (char c : text)
        if (c != '\r')
            plain += c;
    return plain;
}

} // namespace

std::vector<std::string> ToolResult::errLines() const
{
    std::vector<std::string> lines;
    // A final newline adds no empty line: "a\nb\n" gives two lines, and empty text gives none.
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

ToolResult RunTool(const std::string& program, const std::string& args, DWORD timeoutMs)
{
    std::string outPath = TempPath("tool_out"), errPath = TempPath("tool_err");
    HANDLE out = InheritableFile(outPath), err = InheritableFile(errPath);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = out;
    si.hStdError = err;
    PROCESS_INFORMATION pi = {};
    std::string line = "\"" + program + "\"" + (args.empty() ? "" : " " + args);
    ToolResult result;
    std::string notStarted;
    // CreateProcessA may write into the command line, hence &line[0] on a local string. Handle
    // inheritance must be TRUE for the redirected streams to reach the child.
    if (CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        Process process(pi.hProcess, pi.dwProcessId);
        CloseHandle(pi.hThread);
        result.code = process.Wait(timeoutMs);
        if (result.code == kExitTimedOut) {
            std::fprintf(stderr, "still running after %lu ms, ended: %s\n", static_cast<unsigned long>(timeoutMs),
                         line.c_str());
            process.Kill();
        }
    } else {
        // Read at once, before another call can replace the error.
        const DWORD error = GetLastError();
        SayNotStarted(line, error);
        result.code = kExitNotStarted;
        notStarted = "not started: CreateProcessA failed with error " + std::to_string(error) + "\n";
    }
    // Must come before the deletion: the files were opened without delete sharing, so an open
    // handle would keep them in place.
    CloseHandle(out);
    CloseHandle(err);
    result.out = Contents(outPath);
    result.err = notStarted + Contents(errPath);
    DeleteIfPresent(outPath);
    DeleteIfPresent(errPath);
    return result;
}

ToolResult RunKvbreg(const std::string& args)
{
    return RunTool(HelperPath("kvbreg"), args);
}

} // namespace kt
