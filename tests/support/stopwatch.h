// SPDX-License-Identifier: MIT
// Durations a test asserts. GetTickCount advances in steps (about 16 ms), so a 1,000 ms
// pause can read as 984 ms; the performance counter has no such step and is the same
// counter in every process of the machine.
//
// The bounds say what a duration proves and no more: a lower bound that there was a
// pause (a share of it, for timers that fire a step early and for the clock's own step),
// an upper bound that the call did not hang (seconds, for a machine busy with other work).
#pragma once
#include <windows.h>

namespace kt {

class Stopwatch {
public:
    Stopwatch() { Restart(); }
    void Restart();
    // Whole milliseconds since the start, rounded down.
    DWORD Ms() const;
    double Us() const;
private:
    LONGLONG start_ = 0;
};

// The performance counter now, in microseconds: comparable between threads and processes.
double NowUs();

// The least a pause of `ms` is seen to last: nine tenths of it.
constexpr DWORD SawPauseOf(DWORD ms) { return ms - ms / 10; }

// An upper bound on a call that should not wait at all, or on the time beyond a wait it
// should make: enough for a loaded machine, far below any wait of seconds it might hang in.
constexpr DWORD kNoHangMs = 3000;

} // namespace kt
