#include "program_check.h"
#include "listing.h"
#include "program_file.h"
#include "text_out.h"

namespace kvbreg {

void AddProgramProblems(const DbSnapshot& db, std::vector<std::string>& problems)
{
    for (size_t i = 0; i < db.records.size(); ++i) {
        const kvb::RegistryRecord& r = db.records[i];
        ProgramFile program = FindProgramFile(FieldText(r.AppPath, kvb::kAppPathSize));
        if (program.state == ProgramFile::State::Program)
            continue;
        std::string text = "record " + std::to_string(i) + " \"" + FieldText(r.AppName, kvb::kAppNameSize) +
                           "\": " + ProgramTrouble(program);
        // A press tells a live window and starts nothing, until the application exits.
        if (IsLiveWindow(r.AppWnd))
            text += ": a press tells its running window " + Hex(r.AppWnd) + " now, but once that is gone a press "
                    "would unregister it";
        else
            text += ": a press would unregister it";
        problems.push_back(text);
    }
}

} // namespace kvbreg
