// SPDX-License-Identifier: MIT
#include "support/processes.h"
#include "support/files.h"
#include <cstdio>
#include <cstdlib>

namespace kt {

// Runs other processes for the tests and follows them through exit codes and log files. Start
// creates the process and hands its handle to a move-only Process, which closes it; the role
// functions build command lines for Start, and RunRole adds a bounded wait and a kill. Listener
// rests on the same pieces: its constructor starts a helper and polls the log until the first line
// yields a window handle, Stop closes that window, and Received and Count read the log afresh on
// each call.
Process& Process::operator=(Process&& o) noexcept
{
    // Without this check, assigning a Process to itself would close the very handle it goes on
    // holding.
    if (this != &o) {
        if (h_)
            CloseHandle(h_);
        h_ = o.h_;
        pid_ = o.pid_;
        o.h_ = nullptr;
    }
    return *this;
}

Process::~Process()
{
    if (h_)
        CloseHandle(h_);
}

DWORD Process::Wait(DWORD timeoutMs)
{
    if (!h_ || WaitForSingleObject(h_, timeoutMs) != WAIT_OBJECT_0)
        return kExitTimedOut;
    DWORD code = kExitTimedOut;
    GetExitCodeProcess(h_, &code);
    return code;
}

void Process::Kill()
{
    if (h_) {
        TerminateProcess(h_, 99);
        // TerminateProcess returns before the process is gone, so wait for its end, at most 10 s.
        WaitForSingleObject(h_, 10000);
    }
}

Process Start(const std::string& commandLine)
{
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    // CreateProcessA takes a non-const buffer for the command line, hence the copy.
    std::string line = commandLine;
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        SayNotStarted(commandLine, GetLastError());
        return Process();
    }
    CloseHandle(pi.hThread);
    return Process(pi.hProcess, pi.dwProcessId);
}

void SayNotStarted(const std::string& commandLine, DWORD error)
{
    std::fprintf(stderr, "CreateProcessA failed with error %lu: %s\n", static_cast<unsigned long>(error),
                 commandLine.c_str());
    std::fflush(stderr);
}

Process StartRole(const std::string& program, const std::string& role, const std::string& args)
{
    return Start("\"" + program + "\" --child " + role + (args.empty() ? "" : " " + args));
}

DWORD RunRole(const std::string& program, const std::string& role, const std::string& args, DWORD timeoutMs)
{
    Process p = StartRole(program, role, args);
    DWORD code = p.Wait(timeoutMs);
    // The caller still gets kExitTimedOut, not the 99 that Kill sets. For a child that never
    // started, Wait gives the same code and Kill does nothing.
    if (code == kExitTimedOut)
        p.Kill();
    return code;
}

Process StartSelf(const std::string& role, const std::string& args)
{
    return StartRole(ExePath(), role, args);
}

DWORD RunSelf(const std::string& role, const std::string& args, DWORD timeoutMs)
{
    return RunRole(ExePath(), role, args, timeoutMs);
}

bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    for (;;) {
        if (done())
            return true;
        // Unsigned subtraction survives the tick count's wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
        // As the condition is tested first, even a zero timeout checks it once.
        if (GetTickCount() - start >= timeoutMs)
            return false;
        Sleep(10);
    }
}

bool WaitForHelperExit(const std::string& log, DWORD timeoutMs)
{
    return WaitUntil([&] {
        auto lines = ReadLines(log);
        return !lines.empty() && lines.back() == "exit";
    }, timeoutMs);
}

Listener::Listener(const std::vector<std::string>& messages, const std::string& helper)
    : log_(TempPath("listener"))
{
    std::string line = "\"" + HelperPath(helper) + "\" \"" + log_ + "\" 60000";
    for (const auto& m : messages)
        line += " " + m;
    process_ = Start(line);
    if (!process_.started())
        return;
    // A first line "hwnd 1a2b" gives window 0x1A2B. If none comes within 15 s, window_ stays null
    // and ready() is false.
    WaitUntil([&] {
        auto lines = ReadLines(log_);
        if (lines.empty() || lines[0].rfind("hwnd ", 0) != 0)
            return false;
        window_ = reinterpret_cast<HWND>(static_cast<UINT_PTR>(std::strtoul(lines[0].c_str() + 5, nullptr, 16)));
        return true;
    }, 15000);
}

Listener::~Listener()
{
    Stop();
    DeleteIfPresent(log_);
}

void Listener::Stop()
{
    if (!process_.started())
        return;
    if (window_)
        PostMessageA(window_, WM_CLOSE, 0, 0);
    if (process_.Wait(10000) == kExitTimedOut)
        process_.Kill();
    // Dropping the process makes a second Stop, such as the destructor's, return at once.
    process_ = Process();
}

std::vector<std::pair<std::string, UINT_PTR>> Listener::Received() const
{
    std::vector<std::pair<std::string, UINT_PTR>> got;
    auto lines = ReadLines(log_);
    for (size_t i = 1; i < lines.size(); ++i) {
        size_t space = lines[i].find(' ');
        if (space == std::string::npos)
            continue;
        got.emplace_back(lines[i].substr(0, space),
                         static_cast<UINT_PTR>(std::strtoul(lines[i].c_str() + space + 1, nullptr, 16)));
    }
    return got;
}

int Listener::Count(const std::string& message) const
{
    int n = 0;
    for (const auto& m : Received())
        n += m.first == message;
    return n;
}

} // namespace kt
