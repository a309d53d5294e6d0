// SPDX-License-Identifier: MIT
#include "program_check.h"
#include "listing.h"
#include "program_file.h"
#include "program_trust.h"
#include "text_out.h"
#include "common/ansi_command_line.h"

namespace kvbreg {

void AddProgramProblems(const DbSnapshot& db, std::vector<std::string>& problems, std::vector<std::string>& notes)
{
    for (size_t i = 0; i < db.records.size(); ++i) {
        const kvb::RegistryRecord& r = db.records[i];
        ProgramFile program = FindProgramFile(FieldText(r.AppPath, kvb::kAppPathSize));
        if (program.state == ProgramFile::State::Program)
            continue;
        const std::string line = FieldText(r.AppPath, kvb::kAppPathSize);
        std::string text = "record " + std::to_string(i) + " \"" + FieldText(r.AppName, kvb::kAppNameSize) +
                           "\": " + ProgramTrouble(program);
        // What an installer's conversion left: a '?' for each character the code page lacks.
        if (kvb::ProgramPathHoldsQuestionMark(line.c_str()))
            text += " (its path holds '?', which no file name holds: a character the ANSI code page cannot hold "
                    "was stored as '?'; install it again with a wide-character call, kvbreg install or the setup "
                    "includes, which store the path's short (8.3) form)";
        if (IsLiveWindow(r.AppWnd))
            notes.push_back(text + ": a press tells its running window " + Hex(r.AppWnd) + " now, but once that is "
                            "gone a press would unregister it");
        else
            problems.push_back(text + ": a press would unregister it");
    }
    AddTrustProblems(db, problems);
}

} // namespace kvbreg
