// SPDX-License-Identifier: MIT
#include "common/io_retry.h"

namespace kvb {
namespace {

// A rename under way holds the file for a few system calls only: the first tries merely
// yield; a program that holds it longer is asked again every interval.
constexpr DWORD kQuickTries = 50;
constexpr DWORD kIntervalMs = 20;

// The tries the schedule makes within a patience: the quick ones, then one at the start of
// each interval up to and including the patience's end.
constexpr DWORD TriesWithin(DWORD patienceMs)
{
    return patienceMs == INFINITE ? INFINITE : kQuickTries + patienceMs / kIntervalMs + 1;
}

} // namespace

IoRetry::IoRetry(DWORD boundMs, DWORD patienceMs)
    : start_(GetTickCount()), boundMs_(boundMs), patienceTries_(TriesWithin(patienceMs)), tries_(0)
{
}

bool IoRetry::Again(DWORD error)
{
    DWORD spent = GetTickCount() - start_;
    bool worth = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
                 (error == ERROR_ACCESS_DENIED && tries_ < TriesWithin(kAccessDeniedMs));
    if (!worth || tries_ >= patienceTries_ || spent >= boundMs_)
        return false;
    DWORD left = boundMs_ - spent;
    Sleep(tries_++ < kQuickTries ? 0 : (left < kIntervalMs ? left : kIntervalMs));
    return true;
}

void IoRetry::TraceGivenUp(const char* what, DWORD error, const char* then) const
{
    DWORD kept = GetLastError();
    char line[256];
    wsprintfA(line, "kvbreg32: %s (error %lu after %lu ms of tries)%s\n", what, error, GetTickCount() - start_, then);
    OutputDebugStringA(line);
    SetLastError(kept);
}

} // namespace kvb
