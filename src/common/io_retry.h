// SPDX-License-Identifier: MIT
// One rule for a file operation that another program may refuse for a moment (a backup
// or indexer that holds the file without sharing it, a reader of an earlier version that
// does not share deletion, a rename under way), in the shape of SQLite's winRetryIoerr:
// one set of errors worth another try, one delay schedule within a bound, and one trace
// line with the error and the whole wait when the operation is given up.
#pragma once
#include <windows.h>

namespace kvb {

class IoRetry {
public:
    // Tries go on for at most boundMs from now (the caller's deadline), and, given a
    // patience, for no more tries than the schedule makes within it.
    explicit IoRetry(DWORD boundMs, DWORD patienceMs = INFINITE);
    // After a try that failed with `error`: waits, and says whether another try is worth
    // it. Sharing and lock violations are tried again until the bound; access denied (a
    // file being renamed or deleted, a replace over a file with a reader open on Windows
    // before 10) only within the tries of its first kAccessDeniedMs, since a read-only
    // file stays so. Patience is counted in tries, not read off the clock, so that a call
    // makes the same calls however busy the machine is; the bound is the clock's.
    bool Again(DWORD error);
    // The one line for an operation given up: "kvbreg32: <what> (error E after N ms of
    // tries)<then>", the thread's last error left as it was.
    void TraceGivenUp(const char* what, DWORD error, const char* then) const;
    static constexpr DWORD kAccessDeniedMs = 100;
private:
    DWORD start_;
    DWORD boundMs_;
    DWORD patienceTries_;
    DWORD tries_;
};

} // namespace kvb
