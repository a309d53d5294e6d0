// SPDX-License-Identifier: MIT
#include "program_check.h"
#include "listing.h"
#include "program_file.h"
#include "text_out.h"

namespace kvbreg {

void AddProgramProblems(const DbSnapshot& db, std::vector<std::string>& problems, std::vector<std::string>& notes)
{
    for (size_t i = 0; i < db.records.size(); ++i) {
        const kvb::RegistryRecord& r = db.records[i];
        ProgramFile program = FindProgramFile(FieldText(r.AppPath, kvb::kAppPathSize));
        const std::string record = "record " + std::to_string(i) + " \"" + FieldText(r.AppName, kvb::kAppNameSize) +
                                   "\": ";
        if (StartsAnotherProgram(program)) {
            problems.push_back(record + AnotherProgramText(program));
            continue;
        }
        if (program.state == ProgramFile::State::Program)
            continue;
        std::string text = record + ProgramTrouble(program);
        if (IsLiveWindow(r.AppWnd))
            notes.push_back(text + ": a press tells its running window " + Hex(r.AppWnd) + " now, but once that is "
                            "gone a press would unregister it");
        else
            problems.push_back(text + ": a press would unregister it");
    }
}

} // namespace kvbreg
