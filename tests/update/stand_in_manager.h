// The legacy button manager, played by a helper program in a process of its own.
#pragma once
#include "support/processes.h"
#include <string>

namespace upd {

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
    // Its exit code (0: it closed on request), or kt::kExitTimedOut.
    DWORD Exit(DWORD timeoutMs) { return process_.Wait(timeoutMs); }
private:
    std::string log_;
    kt::Process process_;
    bool ready_ = false;
};

} // namespace upd
