// SPDX-License-Identifier: MIT
#include "common/io_retry.h"

namespace kvb {
namespace {

// A rename under way holds the file for a few system calls only: the first tries merely
// yield; a program that holds it longer is asked again every interval.
constexpr int kQuickTries = 50;
constexpr DWORD kIntervalMs = 20;

} // namespace

IoRetry::IoRetry(DWORD boundMs) : start_(GetTickCount()), boundMs_(boundMs), tries_(0) {}

bool IoRetry::Again(DWORD error)
{
    DWORD spent = GetTickCount() - start_;
    bool worth = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
                 (error == ERROR_ACCESS_DENIED && spent < kAccessDeniedMs);
    if (!worth || spent >= boundMs_)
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
