// SPDX-License-Identifier: MIT
#include "support/stopwatch.h"

namespace kt {

namespace {

// Measures time as differences of performance counter readings, scaled by a frequency read once
// per process.
LONGLONG Counter()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

LONGLONG Frequency()
{
    static const LONGLONG frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f.QuadPart;
    }();
    return frequency;
}

} // namespace

void Stopwatch::Restart() { start_ = Counter(); }

// Multiplying before dividing keeps the milliseconds: at 10,000,000 ticks a second, 15,999 ticks
// give 1 ms, where dividing first would give 0.
DWORD Stopwatch::Ms() const { return static_cast<DWORD>((Counter() - start_) * 1000 / Frequency()); }

double Stopwatch::Us() const { return static_cast<double>(Counter() - start_) * 1e6 / static_cast<double>(Frequency()); }

double NowUs() { return static_cast<double>(Counter()) * 1e6 / static_cast<double>(Frequency()); }

} // namespace kt
