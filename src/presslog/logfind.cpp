// SPDX-License-Identifier: MIT
#include "presslog/logfind.h"
#include "presslog/logcheck.h"
#include "presslog/loglock.h"
#include "presslog/logpath.h"
#include "regdb/fieldtext.h"
#include "common/fileio.h"
#include "common/filehandle.h"
#include "common/ownfile.h"

namespace kvb {
namespace {

// PressNote::Starting logs Started before WinExec returns, so a newly started application can
// already find its own press here.
bool ReachedTheApplication(const PressLogEntry& entry)
{
    return entry.Outcome == static_cast<WORD>(PressOutcome::Told) ||
           entry.Outcome == static_cast<WORD>(PressOutcome::Started);
}

} // namespace

bool FindPressAfter(const char* recordName, DWORD after, PressFilter filter, const void* context,
                    PressLogEntry& out)
{
    const char* path = PressLogPath();
    if (!path || !recordName)
        return false;
    const size_t nameLength = FieldLength(recordName, kLogRecordNameSize);
    // A count of 128 means no NUL within the field's size, so an overlong name is refused rather
    // than matched by its first 128 characters.
    if (nameLength >= static_cast<size_t>(kLogRecordNameSize))
        return false;
    // Held until return, so the header and the entries read after it belong to the same state of
    // the log.
    PressLogLock lock;
    if (!lock.owned())
        return false;
    FileHandle log(OpenOwnFile(path, GENERIC_READ, kShareAll));
    if (!log.valid())
        return false;
    PressLogHeader header;
    LARGE_INTEGER size = {};
    DWORD got = 0;
    if (!GetFileSizeEx(log.get(), &size) || !ReadAt(log.get(), 0, &header, sizeof header, got) ||
        CheckLogHeader(header, got, static_cast<ULONGLONG>(size.QuadPart)) != LogState::Usable)
        return false;
    const DWORD next = header.NextNumber;
    if (after >= next)
        after = 0;
    const DWORD oldest = next > kLogSlots ? next - kLogSlots : 1;
    // Oldest first, up to the number the header is about to hand out (a writer stopped
    // before its header leaves its entry there).
    for (DWORD number = after + 1 > oldest ? after + 1 : oldest; number <= next && number != 0; ++number) {
        const DWORD slot = LogSlotOf(number);
        PressLogEntry entry;
        if (!ReadAt(log.get(), LogEntryOffset(slot), &entry, sizeof entry, got) || got != sizeof entry)
            continue;
        // A slot can hold another number than the one sought: 36 and 100 share slot 35.
        if (entry.Number != number || !LogEntryUsable(entry, slot, next + 1) || !ReachedTheApplication(entry))
            continue;
        if (!FieldEqualsUpperCase(entry.RecordName, sizeof entry.RecordName, recordName, nameLength))
            continue;
        // Runs last, on whole entries that match, and under the log's lock: a slow filter holds up
        // presses waiting to write theirs.
        if (filter && !filter(entry, context))
            continue;
        // Written only on a match; on false the caller's entry is untouched.
        out = entry;
        return true;
    }
    return false;
}

} // namespace kvb
