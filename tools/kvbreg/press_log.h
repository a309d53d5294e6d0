// SPDX-License-Identifier: MIT
// The press log as the tool sees it: read whole without changing it, its state in words,
// and each entry's outcome in words.
#pragma once
#include "presslog/logread.h"
#include <memory>
#include <string>
#include <vector>

namespace kvbreg {

struct PressLogView {
    std::string path;                          // empty when the Windows directory gives none
    std::unique_ptr<kvb::PressLogFile> file;   // as read
    std::vector<kvb::PressLogEntry> entries;   // the usable ones, newest first
    size_t unusable = 0;                       // written slots that cannot be trusted

    bool missing() const;
    bool usable() const;   // read, and its header holds together
};

PressLogView ReadLivePressLog();
// Any copy of a press log, such as one a user sent in; only read.
PressLogView ReadPressLogFile(const std::string& path);

// "AUTOLNCH.LOG cannot be written (error 5); presses are not logged", or "" for a log
// that presses can write and the tool can read.
std::string PressLogTrouble(const PressLogView& log);

// The state as a word for scripts: usable, missing, directory, unreadable, cutShort,
// tooLong, foreign, damaged, newer, noPath.
std::string PressLogStateWord(const PressLogView& log);
// The Version of a log whose mark is ours and whose header holds together or is of a
// later version, as JSON: "1", "2", or "null" for any other.
std::string PressLogVersion(const PressLogView& log);

std::string CallName(const kvb::PressLogEntry& e);
// WinExec's result with what it means: "WinExec 3: the path was not found".
std::string ExecText(DWORD result);
std::string OutcomeWord(const kvb::PressLogEntry& e);   // told, started, notStartedKept, ...
std::string OutcomeText(const kvb::PressLogEntry& e);   // "told its running window 0x00010064"
// The record's command line in double quotes, unless it begins with its own quote.
std::string RecordCommandText(const kvb::PressLogEntry& e);
// What the entry's Notes add, "the database was busy: nothing was stored", or "".
std::string NotesText(const kvb::PressLogEntry& e);
bool DatabaseWasBusy(const kvb::PressLogEntry& e);
// What went wrong, as the end of "the last 3 presses for X ...", or "" for a press that
// did what it was asked.
std::string FailureText(const kvb::PressLogEntry& e);
// The argument quoted, "..." before the closing quote when it was cut, or "(null)".
std::string ArgumentText(const kvb::PressLogEntry& e);
// Whom the press was for: "for \"Scan Desk\"", "for the command line \"...\"", "without a name".
std::string PressTargetText(const kvb::PressLogEntry& e);
// The argument with a to z upper-cased, the way the dispatch compares it, and the call:
// presses with the same key went for the same application.
std::string PressKey(const kvb::PressLogEntry& e);
// "2026-12-24 08:10:01" or, with iso, "2026-12-24T08:10:01.123Z".
std::string TimeText(const kvb::PressLogEntry& e, bool iso);

} // namespace kvbreg
