// SPDX-License-Identifier: MIT
#include "press_log.h"
#include "presslog/logpath.h"
#include "regdb/fieldtext.h"
#include "snapshot.h"
#include "text_out.h"
#include <algorithm>
#include <cstdio>

namespace kvbreg {
namespace {

using kvb::PressOutcome;

// Reads a press log file into a PressLogView and puts its state and entries into words.
// ReadPressLogFile comes first: it keeps the file's header and slots, then copies the usable
// entries out, newest first. A view without a file means that no path could be had, and the state
// functions test for that before anything else. Outcome, Call and Result are stored as plain
// numbers, so each function that names them has an answer for values it does not know, and Result
// is read according to the outcome.
PressOutcome Outcome(const kvb::PressLogEntry& e)
{
    return static_cast<PressOutcome>(e.Outcome);
}

// Each outcome's word for scripts, and what went wrong in it as the end of "the last 3
// presses for X ..." ("" for a press that did what it was asked).
struct OutcomeWords {
    PressOutcome outcome;
    const char* word;
    const char* failure;
};
constexpr OutcomeWords kOutcomeWords[] = {
    {PressOutcome::Told, "told", "could not tell its running window"},
    {PressOutcome::Started, "started", ""},
    {PressOutcome::NotStartedKept, "notStartedKept", "could not start it for lack of resources"},
    {PressOutcome::NotStartedUnregistered, "notStartedUnregistered", "could not start it, and it was unregistered"},
    {PressOutcome::NotStartedNotUnregistered, "notStartedNotUnregistered", "could not start it, nor unregister it"},
    {PressOutcome::NoRecord, "noRecord", "found no record"},
    {PressOutcome::ArgumentRefused, "argumentRefused", "had their argument refused"},
    {PressOutcome::DatabaseUnavailable, "databaseUnavailable", "could not open the database"},
};
static_assert(sizeof kOutcomeWords / sizeof kOutcomeWords[0] == kvb::kLastPressOutcome, "every outcome has its words");

// The entry's outcome's words; null for an outcome this tool does not know.
const OutcomeWords* WordsOf(const kvb::PressLogEntry& e)
{
    for (const auto& words : kOutcomeWords)
        if (words.outcome == Outcome(e))
            return &words;
    return nullptr;
}

std::string Argument(const kvb::PressLogEntry& e)
{
    return FieldText(e.Argument, sizeof e.Argument);
}

} // namespace

// Gives "WinExec 2: the program was not found" for 2, and only the number, as in "WinExec 33", for
// a value not listed. WinExec reports success with a value above 31, so a successful start gets no
// reason.
std::string ExecText(DWORD result)
{
    std::string reason;
    switch (result) {
    case 0: reason = ": out of memory or resources"; break;
    case ERROR_FILE_NOT_FOUND: reason = ": the program was not found"; break;
    case ERROR_PATH_NOT_FOUND: reason = ": the path was not found"; break;
    case ERROR_ACCESS_DENIED: reason = ": access was denied"; break;
    case ERROR_NOT_ENOUGH_MEMORY: reason = ": not enough memory"; break;
    case ERROR_BAD_ENVIRONMENT: reason = ": the environment is not usable"; break;
    case ERROR_BAD_FORMAT: reason = ": not a valid program"; break;
    default: break;
    }
    return "WinExec " + std::to_string(result) + reason;
}

// A directory in the log's place does not count as missing, nor does a view without a file; both
// have their own state word.
bool PressLogView::missing() const
{
    return file && (file->error == ERROR_FILE_NOT_FOUND || file->error == ERROR_PATH_NOT_FOUND) && !file->directory;
}

// The state counts only when the file was read without error, so the error is tested first.
bool PressLogView::usable() const
{
    return file && file->error == 0 && file->state == kvb::LogState::Usable;
}

// Without a path the view keeps a null `file`, which the functions below report as "noPath" or in
// words.
PressLogView ReadLivePressLog()
{
    const char* path = kvb::PressLogPath();
    return path ? ReadPressLogFile(path) : PressLogView();
}

PressLogView ReadPressLogFile(const std::string& path)
{
    PressLogView log;
    // Set before reading, because the messages about a failed read name the path too.
    log.path = path;
    log.file.reset(new kvb::PressLogFile);
    kvb::ReadPressLog(path.c_str(), *log.file);
    // The slots are looked at only in a usable log; otherwise the view goes back without entries,
    // but with the error and state that tell why.
    if (!log.usable())
        return log;
    const DWORD next = log.file->header.NextNumber;
    for (DWORD slot = 0; slot < kvb::kLogSlots; ++slot) {
        const kvb::PressLogEntry& e = log.file->slots[slot];
        if (kvb::LogEntryUsable(e, slot, next))
            log.entries.push_back(e);
        else if (e.Number != 0)
            ++log.unusable;
    }
    // Slot order need not be press order: numbers 9, 10, 3 become 10, 9, 3. The limit in the
    // listings and the counting of repeated failures depend on this order.
    std::sort(log.entries.begin(), log.entries.end(),
              [](const kvb::PressLogEntry& a, const kvb::PressLogEntry& b) { return a.Number > b.Number; });
    return log;
}

// The answer is put into JSON unquoted, hence the word null. The version of a newer log is given
// as well, since that number is what tells a script why the entries are absent.
std::string PressLogVersion(const PressLogView& log)
{
    bool ours = log.file && log.file->error == 0 &&
                (log.file->state == kvb::LogState::Usable || log.file->state == kvb::LogState::Newer);
    return ours ? std::to_string(log.file->header.Version) : "null";
}

// The order of the tests matters: a missing file has an error code too and would be called
// unreadable if that were tested first.
std::string PressLogStateWord(const PressLogView& log)
{
    if (!log.file)
        return "noPath";
    if (log.file->directory)
        return "directory";
    if (log.missing())
        return "missing";
    if (log.file->error)
        return "unreadable";
    switch (log.file->state) {
    case kvb::LogState::Usable: return "usable";
    case kvb::LogState::WrongLength: return log.file->size < kvb::kLogFileSize ? "cutShort" : "tooLong";
    case kvb::LogState::Foreign: return "foreign";
    case kvb::LogState::Damaged: return "damaged";
    case kvb::LogState::Newer: return "newer";
    }
    // Reached only for a state outside the enumeration.
    return "damaged";
}

// Returns "" when there is nothing to complain of. A missing log is among these, so a caller for
// whom the file must exist has to test missing() itself. A usable log can still give a text, when
// it cannot be written.
std::string PressLogTrouble(const PressLogView& log)
{
    if (!log.file)
        return "the Windows directory gives no usable path for the press log";
    const kvb::PressLogFile& f = *log.file;
    if (f.directory)
        return log.path + " is a directory, not a press log; presses cannot be logged";
    if (log.missing())
        return "";
    if (f.error)
        return "cannot open " + log.path + " (error " + std::to_string(f.error) + "); presses are not logged";
    std::string what;
    switch (f.state) {
    case kvb::LogState::Usable:
        break;
    case kvb::LogState::WrongLength:
        what = log.path + (f.size < kvb::kLogFileSize ? " is cut short (" : " is longer than a press log (") +
               Counted(f.size, "byte") + "; a press log has " + std::to_string(kvb::kLogFileSize) + ")";
        break;
    case kvb::LogState::Foreign:
        what = log.path + " is not a press log";
        break;
    case kvb::LogState::Damaged:
        what = log.path + " is a press log with a damaged header";
        break;
    // Returns at once, so neither the length nor the ending about the next press is added.
    case kvb::LogState::Newer:
        // Its layout is the later version's own: neither its entries nor its length are ours to judge.
        return log.path + " is a press log of version " + std::to_string(f.header.Version) +
               ", later than the version " + std::to_string(kvb::kLogVersion) +
               " this tool reads; a kvbreg of that version shows its entries";
    }
    // Empty only for a usable log, where being writable is all that is left to ask.
    if (what.empty())
        return f.writable ? "" : log.path + " cannot be written; presses are not logged";
    return what + (f.writable ? "; the next press starts it afresh" : "; it cannot be written, so presses are not logged");
}

// Any value other than LaunchExe is named LaunchApplication.
std::string CallName(const kvb::PressLogEntry& e)
{
    return e.Call == static_cast<WORD>(kvb::PressCall::LaunchExe) ? "LaunchExe" : "LaunchApplication";
}

std::string OutcomeWord(const kvb::PressLogEntry& e)
{
    const OutcomeWords* words = WordsOf(e);
    return words ? words->word : "unknown";
}

std::string RecordCommandText(const kvb::PressLogEntry& e)
{
    std::string command = Printable(FieldText(e.RecordCommand, sizeof e.RecordCommand));
    return !command.empty() && command[0] == '"' ? command : "\"" + command + "\"";
}

std::string OutcomeText(const kvb::PressLogEntry& e)
{
    std::string command = RecordCommandText(e);
    switch (Outcome(e)) {
    case PressOutcome::Told:
        return e.Result ? "told its running window " + Hex(e.Window)
                        : "its running window " + Hex(e.Window) + " could not be told (the message was not posted)";
    case PressOutcome::Started:
        return "started " + command + " (" + ExecText(e.Result) + ")";
    case PressOutcome::NotStartedKept:
        return "not started for lack of resources (" + ExecText(e.Result) + "); still registered";
    case PressOutcome::NotStartedUnregistered:
        return "could not start " + command + " (" + ExecText(e.Result) + ") and was unregistered";
    case PressOutcome::NotStartedNotUnregistered:
        return "could not start " + command + " (" + ExecText(e.Result) +
               ") and could not be unregistered; it stays registered";
    case PressOutcome::NoRecord:
        return "no record matched";
    case PressOutcome::ArgumentRefused:
        return e.ArgumentLength == kvb::kNullArgument ? "argument refused: it is null"
                                                      : "argument refused: 260 characters or more";
    case PressOutcome::DatabaseUnavailable:
        return "the database could not be opened";
    }
    return "outcome " + std::to_string(e.Outcome);
}

std::string NotesText(const kvb::PressLogEntry& e)
{
    std::string text = DatabaseWasBusy(e) ? "the database was busy: nothing was stored" : "";
    if (e.Notes & kvb::kPressNoteHeldForStart)
        text += std::string(text.empty() ? "" : "; ") +
                "it came while a copy that an earlier press started was starting, and waited for it";
    return text;
}

// Tests one bit, so other notes set in the same entry do not disturb the answer.
bool DatabaseWasBusy(const kvb::PressLogEntry& e)
{
    return (e.Notes & kvb::kPressNoteDatabaseBusy) != 0;
}

std::string FailureText(const kvb::PressLogEntry& e)
{
    const OutcomeWords* words = WordsOf(e);
    // A window told is a press that did what it was asked once the message was posted.
    if (!words || (Outcome(e) == PressOutcome::Told && e.Result))
        return "";
    return words->failure;
}

// ArgumentLength is the length of the whole argument, while the field keeps at most
// kLogArgumentSize characters with the terminator. A length equal to that size therefore no longer
// fits, and the dots show that the text was cut.
std::string ArgumentText(const kvb::PressLogEntry& e)
{
    if (e.ArgumentLength == kvb::kNullArgument)
        return "(null)";
    return "\"" + Printable(Argument(e)) + (e.ArgumentLength >= kvb::kLogArgumentSize ? "...\"" : "\"");
}

// A null argument gets its own wording, since "for (null)" would read like a name.
std::string PressTargetText(const kvb::PressLogEntry& e)
{
    bool byCommand = e.Call == static_cast<WORD>(kvb::PressCall::LaunchExe);
    if (e.ArgumentLength == kvb::kNullArgument)
        return byCommand ? "without a command line" : "without a name";
    return (byCommand ? "for the command line " : "for ") + ArgumentText(e);
}

// Presses with the same key count as aimed at the same application. The call is part of it, so a
// name and an equal command line stay apart, and "!" or ":" keeps a null argument apart from an
// empty one. Folding each character lets spellings that fold alike share a key.
std::string PressKey(const kvb::PressLogEntry& e)
{
    std::string key = CallName(e) + (e.ArgumentLength == kvb::kNullArgument ? "!" : ":") + Argument(e);
    for (char& c : key)
        c = kvb::FoldAscii(c);
    return key;
}

// The log's time is a FILETIME and is shown unconverted as UTC, hence the Z in the ISO form. A
// value that Windows cannot convert gives "" for JSON and "(no time)" for people.
std::string TimeText(const kvb::PressLogEntry& e, bool iso)
{
    SYSTEMTIME t = {};
    if (!FileTimeToSystemTime(&e.Time, &t))
        return iso ? "" : "(no time)";
    // The ISO form takes 24 characters with a year of four digits, so 40 leaves room for a longer
    // year and the terminator.
    char text[40];
    if (iso)
        std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u.%03uZ", t.wYear, t.wMonth, t.wDay, t.wHour,
                      t.wMinute, t.wSecond, t.wMilliseconds);
    else
        std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour,
                      t.wMinute, t.wSecond);
    return text;
}

} // namespace kvbreg
