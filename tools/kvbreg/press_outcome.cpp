// SPDX-License-Identifier: MIT
#include "press_outcome.h"
#include "program_file.h"
#include "commands.h"
#include "snapshot.h"
#include "text_out.h"
#include <cstdio>

namespace kvbreg {
namespace {

using kvb::PressOutcome;

} // namespace

// The mark is the lower time bound for FindOwnEntry, whose entry ReportPress then turns into a
// message and an exit code. It has to be taken before the call: a later mark could lie past the
// entry's own time, and the entry would be passed over.
PressMark MarkPress()
{
    PressMark mark;
    GetSystemTimeAsFileTime(&mark.before);
    return mark;
}

// Returns the first match, so of two like calls made after the mark the later one is reported,
// provided log.entries runs newest first. `out` is written only on a match.
bool FindOwnEntry(const PressLogView& log, const PressMark& mark, kvb::PressCall call, const std::string& argument,
                  kvb::PressLogEntry& out)
{
    const DWORD self = GetCurrentProcessId();
    // Newest first: an earlier process of the same id left its entries before this one's.
    for (const auto& e : log.entries) {
        // An entry stamped with exactly the mark's time counts, since the system clock moves in
        // steps and a quick press can fall in the same one.
        bool ours = e.ProcessId == self && e.Call == static_cast<WORD>(call) &&
                    CompareFileTime(&e.Time, &mark.before) >= 0 &&
                    e.ArgumentLength == argument.size() && FieldText(e.Argument, sizeof e.Argument) == argument;
        if (ours) {
            out = e;
            return true;
        }
    }
    return false;
}

int ReportPress(const kvb::PressLogEntry& e, const std::string& name)
{
    // The record the press itself chose is named when the entry holds one; `name`, found before
    // the press, stands in only when it does not.
    std::string app = "\"" + Printable(e.RecordIndex != kvb::kNoRecordIndex
                                           ? FieldText(e.RecordName, sizeof e.RecordName) : name) + "\"";
    std::string command = RecordCommandText(e);
    std::string notes = NotesText(e);
    if (!notes.empty())
        notes = "; " + notes;
    // Outcome is a plain number from the log, so it may match no case; such a value drops out of
    // the switch to the last Fail.
    switch (static_cast<PressOutcome>(e.Outcome)) {
    case PressOutcome::Told:
        // Result is read according to the outcome: here zero means the message was not posted,
        // while for the start outcomes below it is a code that ExecText puts into words.
        if (e.Result)
            return Say("pressed for " + app + ": its running window was told (" + Hex(e.Window) + ")" + notes);
        return Fail("pressed for " + app + ": its running window " + Hex(e.Window) +
                    " could not be told (the message was not posted)" + notes);
    case PressOutcome::Started: {
        // The program the system started, where it is not the whole path the command line gives.
        ProgramFile program = FindProgramFile(FieldText(e.RecordCommand, sizeof e.RecordCommand));
        // Looked up now, after the start, so it tells what the command line leads to at this
        // moment; empty unless a shorter leading part of an unquoted path named a file first.
        std::string ran = RunsInsteadText(program, "ran");
        return Say("pressed for " + app + ": started " + command + " (" + ExecText(e.Result) + ")" + ran + notes);
    }
    case PressOutcome::NotStartedKept:
        return Fail(app + " could not be started from " + command + " (" + ExecText(e.Result) +
                    "; the system is short of memory or resources); it stays registered" + notes);
    case PressOutcome::NotStartedUnregistered:
        return Fail(app + " could not be started from " + command + " (" + ExecText(e.Result) +
                    ") and was unregistered" + notes);
    case PressOutcome::NotStartedNotUnregistered:
        return Fail(app + " could not be started from " + command + " (" + ExecText(e.Result) +
                    ") and could not be unregistered; it stays registered" + notes);
    case PressOutcome::NoRecord:
        return Fail("the press found no application for " + ArgumentText(e) + "; nothing was done" + notes);
    case PressOutcome::ArgumentRefused:
        return Fail("the press refused its argument; nothing was done" + notes);
    case PressOutcome::DatabaseUnavailable:
        return Fail("the press could not open the database; nothing was done" + notes);
    }
    return Fail("the press log gives outcome " + std::to_string(e.Outcome) + " for the press, which this tool does not know");
}

} // namespace kvbreg
