// SPDX-License-Identifier: MIT
#include "launch/press_note.h"
#include "launch/exec_result.h"
#include "presslog/logwrite.h"
#include "regdb/fieldtext.h"
#include "regdb/layout.h"

namespace kvb {

PressNote::PressNote(PressCall call, const char* argument)
{
    ZeroMemory(&entry_, sizeof entry_);
    GetSystemTimeAsFileTime(&entry_.Time);
    entry_.Call = static_cast<WORD>(call);
    entry_.ProcessId = GetCurrentProcessId();
    entry_.RecordIndex = kNoRecordIndex;
    // GetModuleFileNameA may leave the text without its NUL when it fills the buffer.
    GetModuleFileNameA(nullptr, entry_.Program, sizeof entry_.Program - 1);
    // Measured as the dispatch measures it, never past the 260 bytes a match can use.
    size_t length = argument ? FieldLength(argument, kLogArgumentSize) : 0;
    entry_.ArgumentLength = argument ? static_cast<DWORD>(length) : kNullArgument;
    if (argument)
        FieldToString(argument, length, entry_.Argument, sizeof entry_.Argument);
    bool refused = !argument || length >= static_cast<size_t>(kLogArgumentSize);
    entry_.Outcome = static_cast<WORD>(refused ? PressOutcome::ArgumentRefused : PressOutcome::NoRecord);
}

PressNote::~PressNote()
{
    // Written ahead as a start: completed in place, or, when the log was replaced
    // meanwhile, appended as the newest.
    if (written_ && RewritePressEntry(entry_))
        return;
    Append(entry_);
}

DWORD PressNote::Append(PressLogEntry& entry)
{
    return logLock_ ? AppendPressEntry(entry, *logLock_) : AppendPressEntry(entry);
}

void PressNote::TakeLogLock(MutexHold& databaseLock)
{
    logLock_.emplace(databaseLock);
    if (!logLock_->owned())
        logLock_.reset();
}

void PressNote::Starting()
{
    entry_.Outcome = static_cast<WORD>(PressOutcome::Started);
    PressLogEntry ahead = entry_;
    written_ = Append(ahead);
    logLock_.reset();
    if (written_) {
        entry_.Number = ahead.Number;
        entry_.Checksum = 0;
    }
}

void PressNote::StillImage(const char* device, const char* event)
{
    StringToField(device ? device : "", entry_.Device, sizeof entry_.Device);
    StringToField(event ? event : "", entry_.Event, sizeof entry_.Event);
}

void PressNote::HeldForStart()
{
    entry_.Notes |= kPressNoteHeldForStart;
}

void PressNote::DatabaseUnavailable()
{
    if (entry_.Outcome == static_cast<WORD>(PressOutcome::NoRecord))
        entry_.Outcome = static_cast<WORD>(PressOutcome::DatabaseUnavailable);
}

void PressNote::DatabaseBusy()
{
    entry_.Notes |= kPressNoteDatabaseBusy;
}

void PressNote::Found(WORD index, const RegistryRecord& record)
{
    entry_.RecordIndex = index;
    FieldToString(record.AppName, kAppNameSize, entry_.RecordName, sizeof entry_.RecordName);
    FieldToString(record.AppPath, kAppPathSize, entry_.RecordCommand, sizeof entry_.RecordCommand);
}

void PressNote::Told(HWND window, BOOL posted)
{
    entry_.Outcome = static_cast<WORD>(PressOutcome::Told);
    // The log keeps the window as the database does: in 32 bits, read back by sign extension.
    entry_.Window = WindowToStore(window);
    entry_.Result = posted ? 1 : 0;
}

void PressNote::Ran(UINT execResult, bool unregistered)
{
    PressOutcome outcome = ExecStarted(execResult) ? PressOutcome::Started
                           : !ExecFailureUnregisters(execResult) ? PressOutcome::NotStartedKept
                           : unregistered ? PressOutcome::NotStartedUnregistered
                                          : PressOutcome::NotStartedNotUnregistered;
    entry_.Outcome = static_cast<WORD>(outcome);
    entry_.Result = execResult;
}

} // namespace kvb
