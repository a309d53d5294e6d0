// SPDX-License-Identifier: MIT
#include "presslog/logwrite.h"
#include "presslog/logcheck.h"
#include "presslog/loglock.h"
#include "presslog/logpath.h"
#include "common/trace.h"
#include "regdb/fieldtext.h"
#include "common/fileio.h"
#include "common/filehandle.h"
#include "common/ownfile.h"

namespace kvb {
namespace {

using LogHandle = FileHandle;

// The log as this process's last open found it, for the next one (under the lock).
OwnFileSeen g_logSeen;

// The header's state, read from the start of a log opened a moment ago (its position is
// there); false when the file could not be read at all, which says nothing of what it holds.
bool ReadLogHeader(HANDLE h, PressLogHeader& header, LogState& state)
{
    LARGE_INTEGER size = {};
    ZeroMemory(&header, sizeof header);
    DWORD got = 0;
    if (!GetFileSizeEx(h, &size) || !ReadHere(h, &header, sizeof header, got))
        return false;
    state = CheckLogHeader(header, got, static_cast<ULONGLONG>(size.QuadPart));
    return true;
}

// The entry as the next of the ring. The entry before the header: a writer stopped
// between the two leaves a whole entry that the next one overwrites. After 4294967295
// entries the next number wraps to 0, which no header may hold, and the log starts afresh.
DWORD WriteNextEntry(HANDLE h, PressLogHeader& header, PressLogEntry& entry)
{
    entry.Number = header.NextNumber;
    SealLogEntry(entry);
    if (!WriteAt(h, LogEntryOffset(LogSlotOf(entry.Number)), &entry, sizeof entry))
        return 0;
    header.NextNumber = entry.Number + 1;
    SealLogHeader(header);
    WriteAt(h, 0, &header, sizeof header);
    return entry.Number;
}

// The DACL of the log replaced (a setup program may have let every user write it), so
// that the presses of those users go on being logged. A system or volume without
// security has none to keep.
void KeepDaclOf(HANDLE old, HANDLE fresh)
{
    if (!TakeDaclOf(old, fresh))
        TraceError("kvbreg32: the press log started afresh cannot keep the old one's access rights (error %lu)\n",
                   GetLastError());
}

// A new log, with `entry` as its first when there is one, built whole in a new file
// beside the log's name and then moved over that name in one step: whatever stands
// there (a damaged log, a link, a second name of some other file) is replaced, never
// written through, and a writer stopped part-way leaves the old name as it was. `old`,
// when open, is the log replaced, whose DACL the new one takes; it is closed here.
// replace: false when a name that is there must be left alone. True when the new log
// is in place.
bool StartAfresh(LogHandle& old, bool replace, PressLogEntry* entry)
{
    const char* path = PressLogPath();
    char aside[MAX_PATH];
    if (!path || !PressLogAsidePath(aside, sizeof aside))
        return false;
    constexpr DWORD kAccess = GENERIC_READ | GENERIC_WRITE | WRITE_DAC;
    LogHandle fresh(CreateOwnFile(aside, kAccess));
    // A writer stopped between building and moving left its new log behind; under the
    // lock it is nobody's, and it is built anew. Only a plain file of ours is taken: a
    // link there is neither followed nor deleted (Wine's DeleteFile deletes what a link
    // leads to, and leaves the link).
    if (!fresh.valid() && GetLastError() == ERROR_FILE_EXISTS) {
        fresh.Reset(OpenOwnFile(aside, kAccess, 0));
        if (fresh.valid() && !(SeekTo(fresh.get(), 0) && SetEndOfFile(fresh.get())))
            fresh.Close();
    }
    if (!fresh.valid()) {
        TraceError("kvbreg32: no new press log can be made (error %lu); this press is not logged\n", GetLastError());
        return false;
    }
    PressLogHeader header;
    NewLogHeader(header);
    bool written = entry ? WriteNextEntry(fresh.get(), header, *entry) != 0 : WriteAt(fresh.get(), 0, &header, sizeof header);
    // Extending the file reads back as zero bytes, so the empty slots cost no write.
    bool built = written && SeekTo(fresh.get(), kLogFileSize) && SetEndOfFile(fresh.get());
    DWORD error = built ? 0 : GetLastError();
    if (built && old.valid())
        KeepDaclOf(old.get(), fresh.get());
    fresh.Close();
    old.Close();
    DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (built && !MoveFileExA(aside, path, flags)) {
        built = false;
        error = GetLastError();
    }
    if (!built) {
        // The file made or taken above, as itself a moment ago, under the lock.
        DeleteFileA(aside);
        if (replace)
            TraceError("kvbreg32: the new press log cannot be put in place (error %lu); this press is not logged\n",
                       error);
    }
    return built;
}

// The existing log, opened as itself; INVALID_HANDLE_VALUE and its reason otherwise.
HANDLE OpenLog(DWORD& error)
{
    const char* path = PressLogPath();
    HANDLE h = path ? OpenOwnFile(path, GENERIC_READ | GENERIC_WRITE, kShareAll, &g_logSeen) : INVALID_HANDLE_VALUE;
    error = h != INVALID_HANDLE_VALUE ? 0 : path ? GetLastError() : ERROR_PATH_NOT_FOUND;
    return h;
}

} // namespace

DWORD AppendPressEntry(PressLogEntry& entry)
{
    PressLogLock lock;
    return AppendPressEntry(entry, lock);
}

DWORD AppendPressEntry(PressLogEntry& entry, const PressLogLock& lock)
{
    if (!lock.owned()) {
        OutputDebugStringA("kvbreg32: the press log stayed locked; this press is not logged\n");
        return 0;
    }
    DWORD error = 0;
    LogHandle log(OpenLog(error));
    // Missing, or a name that is no log of ours to write through (a link, a second
    // name): a new log takes the name. Anything else that keeps the log from being
    // opened (sharing, rights, a directory) leaves it as it is.
    if (!log.valid() && error != ERROR_FILE_NOT_FOUND && error != ERROR_CANT_ACCESS_FILE) {
        TraceError("kvbreg32: the press log cannot be opened for writing (error %lu); this press is not logged\n",
                   error);
        return 0;
    }
    if (log.valid()) {
        PressLogHeader header;
        LogState state = LogState::Damaged;
        if (!ReadLogHeader(log.get(), header, state)) {
            TraceError("kvbreg32: the press log cannot be read (error %lu); it is left as it is and this press is not "
                       "logged\n",
                       GetLastError());
            return 0;
        }
        if (state == LogState::Usable)
            return WriteNextEntry(log.get(), header, entry);
        // A later version's log may have a layout of its own: it is not ours to judge or wipe.
        if (state == LogState::Newer) {
            OutputDebugStringA("kvbreg32: the press log is of a later version; it is left as it is and this press is "
                               "not logged\n");
            return 0;
        }
    }
    if (error != ERROR_FILE_NOT_FOUND)
        OutputDebugStringA(
            "kvbreg32: the press log was damaged, foreign or not a file of its own; it is started afresh\n");
    return StartAfresh(log, true, &entry) ? entry.Number : 0;
}

bool RewritePressEntry(PressLogEntry& entry)
{
    PressLogLock lock;
    if (!lock.owned() || entry.Number == 0)
        return false;
    DWORD error = 0;
    LogHandle log(OpenLog(error));
    PressLogHeader header;
    LogState state = LogState::Damaged;
    if (!log.valid() || !ReadLogHeader(log.get(), header, state) || state != LogState::Usable)
        return false;
    const DWORD slot = LogSlotOf(entry.Number);
    PressLogEntry there;
    DWORD got = 0;
    if (!ReadAt(log.get(), LogEntryOffset(slot), &there, sizeof there, got) || got != sizeof there ||
        there.Number != entry.Number || !LogEntryUsable(there, slot, header.NextNumber) ||
        there.ProcessId != entry.ProcessId || CompareFileTime(&there.Time, &entry.Time) != 0)
        return false;
    SealLogEntry(entry);
    return WriteAt(log.get(), LogEntryOffset(slot), &entry, sizeof entry);
}

bool CreatePressLog()
{
    PressLogLock lock;
    if (!lock.owned())
        return false;
    const char* path = PressLogPath();
    if (!path || GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES)
        return false;
    LogHandle none(INVALID_HANDLE_VALUE);
    return StartAfresh(none, false, nullptr);
}

} // namespace kvb
