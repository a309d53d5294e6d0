// SPDX-License-Identifier: MIT
// The press log's entry for one call of LaunchApplication or LaunchExe, filled in as the
// dispatch learns what became of the press and written when the note goes out of scope.
// The dispatch declares it before it takes the database lock, so the entry is written
// after that lock is let go, on every way out of the call.
#pragma once
#include "presslog/layout.h"
#include "presslog/loglock.h"
#include "regdb/layout.h"
#include <optional>

namespace kvb {

class PressNote {
public:
    // No record matched, until the dispatch says otherwise; a null argument or one of
    // 260 characters or more is refused.
    PressNote(PressCall call, const char* argument);
    ~PressNote();
    PressNote(const PressNote&) = delete;
    PressNote& operator=(const PressNote&) = delete;

    // The still-image device and event the press came from; null or empty for none.
    void StillImage(const char* device, const char* event);
    // The press waited for a copy of the application that an earlier press started.
    void HeldForStart();
    void DatabaseUnavailable();
    // The lock was not to be had within the press's bound: the press stores nothing.
    void DatabaseBusy();
    void Found(WORD index, const RegistryRecord& record);
    void Told(HWND window, BOOL posted);
    // About to start the program: the entry is written now, as a start, so that the
    // started application finds it whole while WinExec still waits for it; Ran then
    // completes it with WinExec's result.
    void Starting();
    // WinExec's result says whether it started, and what a failure meant for the
    // registration; `unregistered` whether a program that is gone was unregistered.
    void Ran(UINT execResult, bool unregistered);
    // Lets the database lock go, taking the log's lock in the same step when it is free
    // (one step instead of two), held until the entry is written: the press does nothing
    // that can block meanwhile (Starting lets it go before the program is started). When
    // another holds it, the press is not held up: the entry waits for it as ever.
    void TakeLogLock(MutexHold& databaseLock);
private:
    DWORD Append(PressLogEntry& entry);
    PressLogEntry entry_;
    std::optional<PressLogLock> logLock_;
    DWORD written_ = 0;   // the number Starting wrote the entry under; 0 for none
};

} // namespace kvb
