// SPDX-License-Identifier: MIT
// Other processes for the tests: helper programs, a second copy of the test program
// in a child role, and the message-recording listener window.
#pragma once
#include <windows.h>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kt {

constexpr DWORD kExitTimedOut = 0xFFFFFFFF;
// What a run reports when the program could not even be started (CreateProcessA failed).
constexpr DWORD kExitNotStarted = 0xFFFFFFFE;

class Process {
public:
    Process() = default;
    Process(HANDLE h, DWORD pid) : h_(h), pid_(pid) {}
    Process(Process&& o) noexcept : h_(o.h_), pid_(o.pid_) { o.h_ = nullptr; }
    Process& operator=(Process&& o) noexcept;
    ~Process();
    bool started() const { return h_ != nullptr; }
    DWORD pid() const { return pid_; }
    HANDLE handle() const { return h_; }
    // The exit code, or kExitTimedOut when it is still running after timeoutMs (or was
    // never started: Start has said why on stderr).
    DWORD Wait(DWORD timeoutMs);
    void Kill();
private:
    HANDLE h_ = nullptr;
    DWORD pid_ = 0;
};

// A failed start is said on stderr with its error, so that a test's failure shows why.
Process Start(const std::string& commandLine);
// CreateProcessA failed for commandLine: the line on stderr that says so, with the error.
void SayNotStarted(const std::string& commandLine, DWORD error);
// A test program (by its full path) running the child role `role` (see test_main.h).
Process StartRole(const std::string& program, const std::string& role, const std::string& args = "");
// Starts the role and waits for its exit code; kExitTimedOut (and the child killed) past the bound.
DWORD RunRole(const std::string& program, const std::string& role, const std::string& args = "",
              DWORD timeoutMs = 30000);
// The same of this test program itself.
Process StartSelf(const std::string& role, const std::string& args = "");
DWORD RunSelf(const std::string& role, const std::string& args = "", DWORD timeoutMs = 30000);

// Polls `done` every 10 ms for at most timeoutMs.
bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs);
// Waits until a helper program's log ends with its "exit" line; false past the bound.
bool WaitForHelperExit(const std::string& log, DWORD timeoutMs = 20000);

// A top-level window in another process that records, one line each, the registered
// messages it receives (by name) with their wParam.
class Listener {
public:
    // helper: the listener program's name, so that a test can pick a version copy.
    explicit Listener(const std::vector<std::string>& messages, const std::string& helper = "listener");
    ~Listener();
    bool ready() const { return window_ != nullptr; }
    HWND window() const { return window_; }
    // Closes the window after it has handled everything posted to it before, and waits.
    void Stop();
    // "NAME WPARAM" pairs in the order received.
    std::vector<std::pair<std::string, UINT_PTR>> Received() const;
    int Count(const std::string& message) const;
private:
    Process process_;
    HWND window_ = nullptr;
    std::string log_;
};

} // namespace kt
