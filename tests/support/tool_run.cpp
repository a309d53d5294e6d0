// SPDX-License-Identifier: MIT
#include "support/tool_run.h"
#include "support/files.h"
#include "support/processes.h"
#include <cstdio>
#include <sstream>

namespace kt {
namespace {

// Runs a program with its standard output and error sent to two temporary files, waits for it up
// to a time limit, and returns its exit code with both texts. The narrow and wide entry points
// build a quoted command line and meet in RunToolLine. Since the output goes to files, a program
// that says a lot cannot block on a full pipe while this side only waits.
HANDLE InheritableFile(const std::string& path)
{
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
}

std::string Contents(const std::string& path)
{
    Bytes b = ReadFileBytes(path);
    std::string text(b.begin(), b.end());
    // The console runtime writes "\r\n"; the tests compare lines.
    std::string plain;
    for (char c : text)
        if (c != '\r')
            plain += c;
    return plain;
}

} // namespace

std::vector<std::string> ToolResult::errLines() const
{
    std::vector<std::string> lines;
    // A final newline adds no empty line: "a\nb\n" gives two lines, and an empty err gives none.
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

namespace {

// The program's command line is made wide: a tool that takes its arguments as wide
// characters gets each as typed, whatever the ANSI code page holds.
ToolResult RunToolLine(std::wstring wideLine, const std::string& line, DWORD timeoutMs)
{
    std::string outPath = TempPath("tool_out"), errPath = TempPath("tool_err");
    HANDLE out = InheritableFile(outPath), err = InheritableFile(errPath);
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = out;
    si.hStdError = err;
    PROCESS_INFORMATION pi = {};
    ToolResult result;
    std::string notStarted;
    // CreateProcessW may write to its command line, so it gets this function's own copy; the TRUE
    // lets the child inherit the two file handles.
    if (CreateProcessW(nullptr, &wideLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        Process process(pi.hProcess, pi.dwProcessId);
        CloseHandle(pi.hThread);
        result.code = process.Wait(timeoutMs);
        if (result.code == kExitTimedOut) {
            std::fprintf(stderr, "still running after %lu ms, ended: %s\n", static_cast<unsigned long>(timeoutMs),
                         line.c_str());
            process.Kill();
        }
    } else {
        const DWORD error = GetLastError();
        SayNotStarted(line, error);
        result.code = kExitNotStarted;
        notStarted = "not started: CreateProcessW failed with error " + std::to_string(error) + "\n";
    }
    // Closed before the files are read and deleted: they were opened without delete sharing, so an
    // open handle here would make the deletion fail.
    CloseHandle(out);
    CloseHandle(err);
    result.out = Contents(outPath);
    result.err = notStarted + Contents(errPath);
    DeleteIfPresent(outPath);
    DeleteIfPresent(errPath);
    return result;
}

std::wstring Widened(const std::string& text)
{
    std::wstring wide(text.size() + 1, L'\0');
    // With length -1 the count includes the terminating null: "abc" gives 4 and is cut to 3, while
    // a failed call gives 0 and an empty string.
    int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &wide[0], static_cast<int>(wide.size()));
    wide.resize(n > 0 ? n - 1 : 0);
    return wide;
}

} // namespace

ToolResult RunTool(const std::string& program, const std::string& args, DWORD timeoutMs)
{
    std::string line = "\"" + program + "\"" + (args.empty() ? "" : " " + args);
    return RunToolLine(Widened(line), line, timeoutMs);
}

ToolResult RunKvbregW(const std::wstring& args)
{
    std::string program = HelperPath("kvbreg");
    std::wstring line = L"\"" + Widened(program) + L"\" " + args;
    // The second argument only names the run in messages; the child gets the wide line.
    return RunToolLine(line, program + " (wide arguments)", 60000);
}

ToolResult RunKvbreg(const std::string& args)
{
    return RunTool(HelperPath("kvbreg"), args);
}

} // namespace kt
