// SPDX-License-Identifier: MIT
// The press log's own lock: a named mutex, held around each change of the log, and by
// readers so that they never see an entry half-written. The database lock is never held
// at the same time, so a press waiting here holds up no other call.
#pragma once
#include "common/machine_mutex.h"

namespace kvb {

// One lock for every process on the machine, as the database's is (see OpenMachineMutex):
// presses of two sessions, or of an elevated and a standard program, never interleave.
constexpr char kPressLogLockName[] = "Global\\kvbwatchPressLogLock";
constexpr char kPressLogLockLocalName[] = "kvbwatchPressLogLock";
// A log entry is a few hundred microseconds of work; a holder that takes longer has
// stopped, and a press must not wait on it long. Past this the entry is not written.
constexpr DWORD kPressLogLockWaitMs = 1000;

// A writer that died part-way leaves its entry whole or failing its checksum, and a
// header it did not finish makes the next writer start afresh.
class PressLogLock {
public:
    PressLogLock();
    // Taken as `before` (the database lock of a press) is let go, in one step, when no one
    // holds it at that moment: not owned otherwise, and nothing waited for.
    explicit PressLogLock(MutexHold& before);
    bool owned() const { return hold_.owned(); }
private:
    MutexHold hold_;
};

// Closes this process's handle of the lock; the library calls it when it unloads.
void ClosePressLogLock();

} // namespace kvb
