// SPDX-License-Identifier: MIT
#include "command_runs.h"
#include "kvbreg32.h"
#include "listing.h"
#include "press_outcome.h"
#include "program_file.h"
#include "regdb/dblock.h"
#include "regdb/fieldtext.h"
#include "snapshot.h"
#include "text_out.h"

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

// What a press would do with the record, the dispatch's own choice made on the file as it
// stands: tell a live window, or start the command line, which fails and unregisters the
// application when its program cannot be started. Nothing is pressed, sent or stored.
int SayWhatAPressWouldDo(const kvb::RegistryRecord& target, const std::string& name)
{
    const std::string press = "a press for " + Quoted(name) + " would ";
    const std::string nothingDone = "dry run: nothing was pressed, sent, stored or logged";
    if (IsLiveWindow(target.AppWnd)) {
        Say(press + "tell its running window " + Hex(target.AppWnd) + " with " +
            ButtonMessageText(RegisterWindowMessageA(KVBREG32_MSG_SCANNER_BUTTON)));
        return Say(nothingDone);
    }
    std::string command = FieldText(target.AppPath, kvb::kAppPathSize);
    std::string gone = target.AppWnd ? " (its window " + Hex(target.AppWnd) + " is gone)" : "";
    ProgramFile program = FindProgramFile(command);
    if (program.state == ProgramFile::State::Program) {
        // The program the system would start, where it is not the whole path given.
        Say(press + "start " + Printable(command) + gone + RunsInsteadText(program, "runs"));
        return Say(nothingDone);
    }
    // The press waits for the database lock within its bound, as here; without it the
    // press stores nothing, and unregisters nothing either.
    const kvb::RegDbLock lock{kvb::Deadline(kvb::kPressCallBoundMs)};
    if (!lock.owned()) {
        Say(press + "try to start " + Printable(command) + gone + " and, the database being busy, not unregister " +
            Quoted(name) + ": " + Printable(ProgramTrouble(program)));
        Say(nothingDone);
        return kExitNo;
    }
    Say(press + "try to start " + Printable(command) + gone + " and unregister " + Quoted(name) + ": " +
        Printable(ProgramTrouble(program)));
    Say(nothingDone);
    return kExitNo;
}

int RunLaunch(const Arguments& args, bool byCommandLine)
{
    const std::string& text = args.operands[0];
    DbSnapshot db = ReadLiveDb();
    if (db.unreadable())
        return Fail(UnreadableText(db) + "; nothing was pressed");
    const kvb::RegistryRecord* target = PressTarget(db, text, byCommandLine);
    if (!target)
        return Fail(std::string("no application ") + (byCommandLine ? "with the command line " : "named ") +
                    Quoted(text) + " is registered; nothing was done");
    std::string name = FieldText(target->AppName, kvb::kAppNameSize);
    if (args.dryRun)
        return SayWhatAPressWouldDo(*target, name);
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

int RunLaunchByName(const Command&, const Arguments& args)
{
    return RunLaunch(args, false);
}

int RunLaunchByCommand(const Command&, const Arguments& args)
{
    return RunLaunch(args, true);
}

} // namespace kvbreg
