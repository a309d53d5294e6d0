// SPDX-License-Identifier: MIT
#include "press_listing.h"
#include "event_names.h"
#include "snapshot.h"
#include "text_out.h"
#include <algorithm>
#include <cstdio>
#include <map>

namespace kvbreg {
namespace {

// Turns a PressLogView into text for people, JSON for scripts, or a list of repeated failures. It
// relies on log.entries being sorted newest first, as ReadPressLogFile leaves them: the limit then
// keeps the newest presses, and a run of failures can be counted from the front. The wording of
// outcomes, calls and times comes from the press log functions, so both printed forms agree.
// Entries that could not be trusted are only counted.
constexpr size_t kPatternPresses = 2;

void Line(const std::string& text)
{
    std::fputs(text.c_str(), stdout);
    std::fputc('\n', stdout);
}

std::string Field(const char* field, size_t size)
{
    return FieldText(field, size);
}

// RecordName and RecordCommand are shown only when this holds; kNoRecordIndex marks a press
// without a record.
bool Found(const kvb::PressLogEntry& e)
{
    return e.RecordIndex != kvb::kNoRecordIndex;
}

// " (scan to e-mail)" beside a well-known event; nothing beside any other.
std::string EventNameText(const std::string& event)
{
    std::string name = EventName(event);
    return name.empty() ? "" : " (" + name + ")";
}

std::string Origin(const kvb::PressLogEntry& e)
{
    std::string text = "    from " + Printable(Field(e.Program, sizeof e.Program)) + " (process " +
                       std::to_string(e.ProcessId) + ")";
    std::string device = Field(e.Device, sizeof e.Device), event = Field(e.Event, sizeof e.Event);
    if (!device.empty() || !event.empty())
        text += ", still-image device " + Printable(device) + ", event " + Printable(event) + EventNameText(event);
    return text;
}

// Gives for example: record 2 "Scan Desk": started ..., with the notes after a semicolon. Without
// a record the line begins at the outcome.
std::string Result(const kvb::PressLogEntry& e)
{
    std::string text = "    ";
    if (Found(e))
        text += "record " + std::to_string(e.RecordIndex) + " \"" +
                Printable(Field(e.RecordName, sizeof e.RecordName)) + "\": ";
    std::string notes = NotesText(e);
    return text + OutcomeText(e) + (notes.empty() ? "" : "; " + notes);
}

std::string EventNameJson(const std::string& event)
{
    std::string name = EventName(event);
    return name.empty() ? "null" : JsonString(name);
}

std::string JsonEntry(const kvb::PressLogEntry& e)
{
    std::string argumentLength =
        e.ArgumentLength == kvb::kNullArgument ? "null" : std::to_string(e.ArgumentLength);
    std::string record = "null";
    if (Found(e))
        record = "{\"index\": " + std::to_string(e.RecordIndex) +
                 ", \"name\": " + JsonString(Field(e.RecordName, sizeof e.RecordName)) +
                 ", \"commandLine\": " + JsonString(Field(e.RecordCommand, sizeof e.RecordCommand)) + "}";
    return "{\"number\": " + std::to_string(e.Number) + ", \"time\": \"" + TimeText(e, true) + "\"" +
           ", \"call\": \"" + CallName(e) + "\"" +
           ", \"argument\": " + (e.ArgumentLength == kvb::kNullArgument ? "null" : JsonString(Field(e.Argument, sizeof e.Argument))) +
           ", \"argumentLength\": " + argumentLength +
           ", \"program\": " + JsonString(Field(e.Program, sizeof e.Program)) +
           ", \"processId\": " + std::to_string(e.ProcessId) +
           ", \"device\": " + JsonString(Field(e.Device, sizeof e.Device)) +
           ", \"event\": " + JsonString(Field(e.Event, sizeof e.Event)) +
           ", \"eventName\": " + EventNameJson(Field(e.Event, sizeof e.Event)) +
           ", \"record\": " + record +
           ", \"outcome\": \"" + OutcomeWord(e) + "\"" +
           ", \"window\": " + std::to_string(e.Window) +
           ", \"result\": " + std::to_string(e.Result) +
           ", \"notes\": " + std::to_string(e.Notes) +
           ", \"databaseBusy\": " + (DatabaseWasBusy(e) ? "true" : "false") +
           ", \"heldForStart\": " + ((e.Notes & kvb::kPressNoteHeldForStart) ? "true" : "false") +
           ", \"text\": " + JsonString(OutcomeText(e)) + "}";
}

} // namespace

void PrintPressLog(const PressLogView& log, size_t limit)
{
    size_t n = log.entries.size();
    // Counts all usable entries, even when the limit shows fewer.
    Line(log.path + ": " + std::to_string(n) + (n == 1 ? " press" : " presses") + " logged, newest first (the log keeps the last " +
         std::to_string(kvb::kLogSlots) + ")");
    size_t shown = 0;
    for (const auto& e : log.entries) {
        // With a limit of 2 the counter is 0 and 1 for the entries printed and 2 at the third,
        // which ends the loop; a limit of 0 prints none.
        if (shown++ == limit)
            break;
        Line("#" + std::to_string(e.Number) + "  " + TimeText(e, false) + " UTC  " + CallName(e) + " " +
             ArgumentText(e));
        Line(Origin(e));
        Line(Result(e));
    }
    if (log.unusable)
        std::fputs(("kvbreg: " + Counted(log.unusable, "entry") + " of the log could not be trusted and " +
                    (log.unusable == 1 ? "is" : "are") + " not shown\n").c_str(), stderr);
}

void PrintPressLogJson(const PressLogView& log, size_t limit)
{
    Line("{");
    Line("  \"log\": " + JsonString(log.path) + ",");
    Line("  \"state\": \"" + PressLogStateWord(log) + "\",");
    Line("  \"version\": " + PressLogVersion(log) + ",");
    std::string trouble = PressLogTrouble(log);
    // Left out when there is nothing to tell, which includes a log that does not exist yet.
    if (!trouble.empty())
        Line("  \"trouble\": " + JsonString(trouble) + ",");
    Line(std::string("  \"writable\": ") + (log.file && log.file->writable ? "true" : "false") + ",");
    Line("  \"capacity\": " + std::to_string(kvb::kLogSlots) + ",");
    Line("  \"untrustedEntries\": " + std::to_string(log.unusable) + ",");
    // Cut to the limit first, so that the comma test below knows the last entry printed.
    size_t n = std::min(limit, log.entries.size());
    Line(n == 0 ? "  \"entries\": []" : "  \"entries\": [");
    for (size_t i = 0; i < n; ++i)
        Line("    " + JsonEntry(log.entries[i]) + (i + 1 < n ? "," : ""));
    if (n)
        Line("  ]");
    Line("}");
}

// Walks from the newest press back and keeps one run per PressKey. A run grows while older presses
// failed the same way and closes at the first that differs: failed, failed, started, failed counts
// 2.
std::vector<std::string> RepeatedFailures(const PressLogView& log)
{
    // `newest` points into log.entries, which stays unchanged while the runs are in use.
    struct Run { const kvb::PressLogEntry* newest; size_t presses; bool open; };
    std::map<std::string, Run> runs;
    // The map sorts by key, so the order of first sight is kept apart for the result.
    std::vector<std::string> order;   // keys by their newest press
    for (const auto& e : log.entries) {
        std::string key = PressKey(e);
        auto it = runs.find(key);
        if (it == runs.end()) {
            runs[key] = {&e, 1, true};
            order.push_back(key);
            continue;
        }
        Run& run = it->second;
        if (!run.open)
            continue;
        // The outcome alone is not enough: Told covers both a posted message and one that could
        // not be posted, and only the text differs.
        if (e.Outcome == run.newest->Outcome && FailureText(e) == FailureText(*run.newest))
            ++run.presses;
        else
            run.open = false;
    }
    std::vector<std::string> found;
    for (const auto& key : order) {
        const Run& run = runs[key];
        std::string failure = FailureText(*run.newest);
        // An empty text means that the newest press did not count as a failure, so older failures
        // of that key are not reported.
        if (!failure.empty() && run.presses >= kPatternPresses)
            found.push_back("the last " + std::to_string(run.presses) + " presses " + PressTargetText(*run.newest) +
                            " " + failure);
    }
    return found;
}

} // namespace kvbreg
