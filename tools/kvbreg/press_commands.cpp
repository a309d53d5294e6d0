// SPDX-License-Identifier: MIT
#include "press_commands.h"
#include "command_runs.h"
#include "press_listing.h"
#include <cstdio>

namespace kvbreg {

int RunLog(const Command&, const Arguments& args)
{
    PressLogView log = args.hasFile ? ReadPressLogFile(args.file) : ReadLivePressLog();
    size_t limit = args.hasCount ? args.count : kvb::kLogSlots;
    std::string trouble = PressLogTrouble(log);
    // A live log that is not there yet is as it should be; a copy named that is not there is not.
    bool missingIsFine = log.missing() && !args.hasFile;
    if (args.json) {
        PrintPressLogJson(log, limit);
        return log.usable() || missingIsFine ? kExitOk : kExitNo;
    }
    if (log.missing() && args.hasFile) {
        std::fputs(("kvbreg: there is no press log at " + log.path + "\n").c_str(), stderr);
        return kExitNo;
    }
    if (log.missing()) {
        std::printf("there is no press log at %s yet; the first press makes it\n", log.path.c_str());
        return kExitOk;
    }
    if (!log.usable()) {
        std::fputs(("kvbreg: " + trouble + "\n").c_str(), stderr);
        return kExitNo;
    }
    PrintPressLog(log, limit);
    // Readable but not writable: what it shows is all there will be.
    if (!trouble.empty())
        std::fputs(("kvbreg: " + trouble + "\n").c_str(), stderr);
    return kExitOk;
}

void AddPressLogProblems(std::vector<std::string>& problems)
{
    PressLogView log = ReadLivePressLog();
    std::string trouble = PressLogTrouble(log);
    if (!trouble.empty())
        problems.push_back(trouble);
    for (const auto& failure : RepeatedFailures(log))
        problems.push_back(failure);
}

} // namespace kvbreg
