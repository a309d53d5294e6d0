// SPDX-License-Identifier: MIT
// Synchronisation between a test and its child processes, by name, and precise timing.
#pragma once
#include "support/stopwatch.h"
#include <windows.h>
#include <string>

namespace kt {

// A name for a named object that is unique to one run of the test program: the
// parent's process id goes into it, and children are handed the whole name.
std::string UniqueName(const std::string& tag);

// A named manual-reset event, created not signalled or opened when it exists.
class NamedEvent {
public:
    explicit NamedEvent(const std::string& name);
    ~NamedEvent();
    NamedEvent(const NamedEvent&) = delete;
    NamedEvent& operator=(const NamedEvent&) = delete;
    bool ok() const { return h_ != nullptr; }
    void Set();
    void Reset();
    bool Wait(DWORD timeoutMs);
    bool IsSet();
private:
    HANDLE h_;
};

// Lets a group of children start their work at the same moment: each reports ready,
// the test waits for all of them, then lets them go.
class StartingLine {
public:
    explicit StartingLine(const std::string& name);
    ~StartingLine();
    StartingLine(const StartingLine&) = delete;
    StartingLine& operator=(const StartingLine&) = delete;
    const std::string& name() const { return name_; }
    // Test side: true when `children` reported ready within the time-out; then lets them go.
    bool ReleaseWhenReady(int children, DWORD timeoutMs);
    // Child side: reports ready and waits to be let go.
    static bool ReadyAndWait(const std::string& name, DWORD timeoutMs);
private:
    std::string name_;
    HANDLE ready_;
    HANDLE go_;
};

// Busy-waits `us` microseconds (by NowUs), for spacing kills finer than Sleep can.
void SpinUs(double us);

} // namespace kt
