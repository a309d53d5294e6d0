// SPDX-License-Identifier: MIT
// The byte layout of "AUTOLNCH.LOG", the press log beside the database: a 64-byte
// header, then a ring of 64 entries of 1152 bytes, one per call of LaunchApplication or
// LaunchExe. Entries are numbered from 1; entry n lies in slot (n - 1) % 64, so entry 65
// replaces entry 1. The file is made at its full length and never grows.
// All integers are little-endian, as on the only platform the file lives on.
#pragma once
#include <windows.h>
#include <cstddef>

namespace kvb {

constexpr char kLogMagic[8] = {'K', 'V', 'B', 'P', 'R', 'E', 'S', 'S'};
constexpr WORD kLogVersion = 1;
constexpr DWORD kLogHeaderSize = 64;
constexpr DWORD kLogEntrySize = 1152;
constexpr DWORD kLogSlots = 64;
constexpr DWORD kLogFileSize = kLogHeaderSize + kLogEntrySize * kLogSlots;

// Text fields, each NUL-terminated when its text is shorter than the field.
constexpr int kLogArgumentSize = 260;     // the call's argument, at most 259 characters kept
constexpr int kLogProgramSize = 260;      // the pressing program's module file name
constexpr int kLogRecordNameSize = 128;   // the record's AppName
constexpr int kLogCommandSize = 260;      // the record's AppPath
constexpr int kLogDeviceSize = 128;       // the still-image device the press came from
constexpr int kLogEventSize = 64;         // the still-image event

// Every later version keeps the mark, the version word at offset 8 and, at offset 20,
// the checksum (LogChecksum) of the 20 bytes before it: a header whose checksum fails is
// damaged, whatever version it says.
struct PressLogHeader {
    char Magic[8];
    WORD Version;
    WORD HeaderSize;
    WORD EntrySize;
    WORD Slots;
    DWORD NextNumber;   // the number the next entry takes; 1 in a new log
    DWORD Checksum;     // of the 20 bytes before it
    BYTE Reserved[40];
};

enum class PressCall : WORD { LaunchApplication = 1, LaunchExe = 2 };

enum class PressOutcome : WORD {
    Told = 1,                     // "ScannerButton" posted to the record's live window
    Started = 2,                  // WinExec started the command line
    NotStartedKept = 3,           // WinExec failed for lack of memory or resources; still registered
    NotStartedUnregistered = 4,   // WinExec failed otherwise; the application was unregistered
    NoRecord = 5,                 // no record matched the argument
    ArgumentRefused = 6,          // a null argument, or one of 260 characters or more
    DatabaseUnavailable = 7,      // the database could be neither opened nor created
    NotStartedNotUnregistered = 8,   // WinExec failed otherwise, and the unregistration failed too
};
constexpr WORD kLastPressOutcome = 8;

// What the entry's Notes say beside its outcome.
constexpr DWORD kPressNoteDatabaseBusy = 1;   // the database lock was not to be had: nothing was stored
// The press came while a copy of the application that an earlier press started was
// starting: it started no second copy and waited for that copy to take its own press.
constexpr DWORD kPressNoteHeldForStart = 2;

constexpr DWORD kNoRecordIndex = 0xFFFFFFFF;
constexpr DWORD kNullArgument = 0xFFFFFFFF;

struct PressLogEntry {
    DWORD Number;            // 0: the slot was never written
    DWORD Checksum;          // of the whole entry with this field 0
    FILETIME Time;           // when the call began, UTC
    WORD Call;               // PressCall
    WORD Outcome;            // PressOutcome
    DWORD ProcessId;         // of the pressing program
    DWORD ArgumentLength;    // in characters, counted up to 260 (260: that many or more); kNullArgument
    DWORD RecordIndex;       // the record found, or kNoRecordIndex
    DWORD Window;            // Told: the window posted to
    DWORD Result;            // Told: PostMessageA's result (1 or 0); started or not: WinExec's
    char Argument[kLogArgumentSize];
    char Program[kLogProgramSize];
    char RecordName[kLogRecordNameSize];
    char RecordCommand[kLogCommandSize];
    char Device[kLogDeviceSize];
    char Event[kLogEventSize];
    DWORD Notes;             // kPressNote... bits; 0 in entries of writers that knew none
    BYTE Reserved[8];
};

static_assert(sizeof(PressLogHeader) == kLogHeaderSize, "the header is 64 bytes");
static_assert(offsetof(PressLogHeader, Magic) == 0, "Magic");
static_assert(offsetof(PressLogHeader, Version) == 8, "Version");
static_assert(offsetof(PressLogHeader, HeaderSize) == 10, "HeaderSize");
static_assert(offsetof(PressLogHeader, EntrySize) == 12, "EntrySize");
static_assert(offsetof(PressLogHeader, Slots) == 14, "Slots");
static_assert(offsetof(PressLogHeader, NextNumber) == 16, "NextNumber");
static_assert(offsetof(PressLogHeader, Checksum) == 20, "Checksum");

static_assert(sizeof(PressLogEntry) == kLogEntrySize, "an entry is 1152 bytes");
static_assert(offsetof(PressLogEntry, Number) == 0, "Number");
static_assert(offsetof(PressLogEntry, Checksum) == 4, "Checksum");
static_assert(offsetof(PressLogEntry, Time) == 8, "Time");
static_assert(offsetof(PressLogEntry, Call) == 16, "Call");
static_assert(offsetof(PressLogEntry, Outcome) == 18, "Outcome");
static_assert(offsetof(PressLogEntry, ProcessId) == 20, "ProcessId");
static_assert(offsetof(PressLogEntry, ArgumentLength) == 24, "ArgumentLength");
static_assert(offsetof(PressLogEntry, RecordIndex) == 28, "RecordIndex");
static_assert(offsetof(PressLogEntry, Window) == 32, "Window");
static_assert(offsetof(PressLogEntry, Result) == 36, "Result");
static_assert(offsetof(PressLogEntry, Argument) == 40, "Argument");
static_assert(offsetof(PressLogEntry, Program) == 300, "Program");
static_assert(offsetof(PressLogEntry, RecordName) == 560, "RecordName");
static_assert(offsetof(PressLogEntry, RecordCommand) == 688, "RecordCommand");
static_assert(offsetof(PressLogEntry, Device) == 948, "Device");
static_assert(offsetof(PressLogEntry, Event) == 1076, "Event");
static_assert(offsetof(PressLogEntry, Notes) == 1140, "Notes");
static_assert(offsetof(PressLogEntry, Reserved) == 1144, "Reserved");

constexpr DWORD LogSlotOf(DWORD number) { return (number - 1) % kLogSlots; }
constexpr DWORD LogEntryOffset(DWORD slot) { return kLogHeaderSize + kLogEntrySize * slot; }
static_assert(LogSlotOf(65) == LogSlotOf(1), "entry 65 replaces entry 1");
static_assert(LogEntryOffset(kLogSlots) == kLogFileSize, "the last slot ends the file");

} // namespace kvb
