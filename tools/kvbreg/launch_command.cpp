#include "launch_command.h"
#include "kvbreg32.h"
#include "listing.h"
#include "press_outcome.h"
#include "regdb/fieldtext.h"
#include "snapshot.h"

namespace kvbreg {
namespace {

// The record a button press goes to, matched as the launch dispatch matches: the first
// whose field equals the text once a to z are upper-cased.
const kvb::RegistryRecord* PressTarget(const DbSnapshot& db, const std::string& text, bool byCommandLine)
{
    for (const auto& r : db.records) {
        bool match = byCommandLine ? kvb::FieldEqualsUpperCase(r.AppPath, kvb::kAppPathSize, text.c_str(), text.size())
                                   : kvb::FieldEqualsUpperCase(r.AppName, kvb::kAppNameSize, text.c_str(), text.size());
        if (match)
            return &r;
    }
    return nullptr;
}

int RunLaunch(const Command& self, const Arguments& args, bool byCommandLine)
{
    const std::string& text = args.operands[0];
    const char* what = byCommandLine ? "COMMAND" : "NAME";
    std::string bad = CheckText(text, what, kLongestText);
    if (!bad.empty())
        return Usage(self, bad);
    DbSnapshot db = ReadLiveDb();
    if (!db.opened && !db.missing())
        return Fail(UnreadableText(db) + "; nothing was pressed");
    const kvb::RegistryRecord* target = PressTarget(db, text, byCommandLine);
    if (!target)
        return Fail(std::string("no application ") + (byCommandLine ? "with the command line " : "named ") +
                    Quoted(text) + " is registered; nothing was done");
    std::string name = FieldText(target->AppName, kvb::kAppNameSize);
    // What the call did is in its own entry of the press log, and nowhere else: the file
    // and the launch event after it say the same for a start and for a failure that
    // could not be stored.
    PressMark mark = MarkPress();
    kvb::PressCall call = byCommandLine ? kvb::PressCall::LaunchExe : kvb::PressCall::LaunchApplication;
    if (byCommandLine)
        LaunchExe(text.c_str());
    else
        LaunchApplication(text.c_str());
    PressLogView log = ReadLivePressLog();
    kvb::PressLogEntry entry;
    if (FindOwnEntry(log, mark, call, text, entry))
        return ReportPress(entry, name);
    std::string trouble = PressLogTrouble(log);
    return Fail("pressed for " + Quoted(name) + ", but what became of the press is not known: the press log " +
                (log.path.empty() ? std::string() : log.path + " ") + "holds no entry of it" +
                (trouble.empty() ? "" : " (" + trouble + ")"));
}

} // namespace

int RunLaunchByName(const Command& self, const Arguments& args)
{
    return RunLaunch(self, args, false);
}

int RunLaunchByCommand(const Command& self, const Arguments& args)
{
    return RunLaunch(self, args, true);
}

} // namespace kvbreg
