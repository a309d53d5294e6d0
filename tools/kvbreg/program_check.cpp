// SPDX-License-Identifier: MIT
#include "program_check.h"
#include "listing.h"
#include "program_file.h"
#include "program_trust.h"
#include "sti/era.h"
#include "text_out.h"
#include "common/ansi_command_line.h"
#include <windows.h>

namespace kvbreg {
namespace {

constexpr char kLaunchListKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\StillImage\\Registered Applications";

// Whether the still-image launch list (this bitness's view, which this bitness's DLL
// writes) holds an entry of that name.
bool InLaunchList(HKEY list, const std::string& name)
{
    return list && RegQueryValueExA(list, name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

// kvbenrol learns the application's folder from the launch list's command line; an
// unquoted one whose arguments hold a backslash does not come back to it whole.
bool ComesBackToEnrol(const std::string& command)
{
    size_t start = command.find_first_not_of(" \t");
    if (start == std::string::npos || command[start] == '"')
        return true;
    size_t blank = command.find_first_of(" \t", start);
    return blank == std::string::npos || command.find('\\', blank) == std::string::npos;
}

// In the still-image era a press reaches an application through the service's launch
// list: a record that is not there, or whose entry would not come back, is a problem.
void AddLaunchListProblems(const DbSnapshot& db, std::vector<std::string>& problems)
{
    if (!kvb::IsStillImageEra())
        return;
    HKEY list = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kLaunchListKey, 0, KEY_QUERY_VALUE, &list) != ERROR_SUCCESS)
        list = nullptr;
    for (size_t i = 0; i < db.records.size(); ++i) {
        const kvb::RegistryRecord& r = db.records[i];
        const std::string name = FieldText(r.AppName, kvb::kAppNameSize);
        if (name.empty())
            continue;
        const std::string record = RecordLabel(db, i);
        if (!InLaunchList(list, name))
            problems.push_back(record + "not in the still-image launch list: a press through the service does not "
                                        "reach it (registering it again, or kvbreg update, enters it)");
        else if (!ComesBackToEnrol(FieldText(r.AppPath, kvb::kAppPathSize)))
            problems.push_back(record + "its command line is not quoted and its arguments hold a backslash: the "
                                        "launch list's command line does not come back to kvbenrol whole; quote the "
                                        "program's path");
    }
    if (list)
        RegCloseKey(list);
}

} // namespace

void AddProgramProblems(const DbSnapshot& db, std::vector<std::string>& problems, std::vector<std::string>& notes)
{
    AddLaunchListProblems(db, problems);
    for (size_t i = 0; i < db.records.size(); ++i) {
        const kvb::RegistryRecord& r = db.records[i];
        ProgramFile program = FindProgramFile(FieldText(r.AppPath, kvb::kAppPathSize));
        const std::string record = RecordLabel(db, i);
        if (StartsAnotherProgram(program)) {
            problems.push_back(record + AnotherProgramText(program));
            continue;
        }
        if (program.state == ProgramFile::State::Program)
            continue;
        const std::string line = FieldText(r.AppPath, kvb::kAppPathSize);
        std::string text = record + ProgramTrouble(program);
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
