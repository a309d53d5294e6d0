// SPDX-License-Identifier: MIT
// The legacy button manager, played by a helper program in a process of its own.
#pragma once
#include "support/processes.h"
#include <string>

namespace kt {

class StandInManager {
public:
    static constexpr int kIgnoresClose = -1;
    // closeDelayMs: how long its window stays after WM_CLOSE, or kIgnoresClose;
    // className: its window's class.
    explicit StandInManager(int closeDelayMs, const std::string& className = "NimbrelClass");
    ~StandInManager();   // still running by then: killed
    StandInManager(const StandInManager&) = delete;
    StandInManager& operator=(const StandInManager&) = delete;

    bool ready() const { return ready_; }
    int CloseRequests() const;
    // When it was first asked to close and when its window went, as kt::NowUs gives
    // them; 0 when it has not.
    double AskedUs() const { return Moment("asked"); }
    double GoneUs() const { return Moment("gone"); }
    // Its exit code (0: it closed on request), or kt::kExitTimedOut.
    DWORD Exit(DWORD timeoutMs) { return process_.Wait(timeoutMs); }
private:
    double Moment(const std::string& what) const;
    std::string log_;
    kt::Process process_;
    bool ready_ = false;
};

} // namespace kt
