// SPDX-License-Identifier: MIT
#include "regdb/registry.h"
#include "common/trace.h"
#include "regdb/asides.h"
#include "regdb/dblock.h"
#include "regdb/fieldtext.h"
#include "regdb/header.h"
#include "regdb/reglist.h"
#include "regdb/regfile.h"
#include "regdb/regpath.h"
#include "regdb/replace.h"
#include <cstring>

namespace kvb {

BOOL FirstTimeNotification(const char* name)
{
    BOOL first = TRUE;
    if (lstrcmpA(name, kZelkorName) == 0)
        first = FALSE;
    if (strstr(name, kKestrixFamily))
        first = FALSE;
    return first;
}

BOOL AddRegistry(RegDbSession& db, RegistryRecord& record)
{
    char name[kAppNameSize + 1];
    FieldToString(record.AppName, kAppNameSize, name, sizeof name);
    if (!db.valid())
        return FALSE;
    HANDLE file = db.file();
    const DbHeader header = db.Header().fields;
    const WORD count = header.count;
    const ScanStart start = db.TakeScanStart();
    bool matched = false;
    TextMatcher sameName(name, LetterCase::Ignored);
    bool stored = ScanRecords(file, count, [&](WORD, RegistryRecord& existing) {
        if (!sameName.Matches(existing.AppName, kAppNameSize))
            return Visit::Next;
        // The stored name keeps its letter case; the bytes after the new path's NUL
        // keep what the field held before.
        existing.NewFlag = record.NewFlag;
        StringToField(record.AppPath, existing.AppPath, kAppPathSize);
        existing.AppWnd = record.AppWnd;
        existing.Reserved = record.Reserved;
        matched = true;
        return Visit::Rewrite;
    }, start, &db.window());
    if (!matched) {
        Preferences prefs = header.prefs;
        record.NewFlag = 1;
        prefs.FirstTimeFlag = FirstTimeNotification(name) ? 1 : 0;
        stored = AppendRecord(file, count, record, prefs);
        if (!CountIsFull(count))
            db.Wrote(stored, static_cast<WORD>(count + 1), prefs, true);
    }
    if (!stored)
        OutputDebugStringA("kvbreg32: a record could not be stored\n");
    return stored ? TRUE : FALSE;
}

namespace {

// DefaultApp kept within `count` records. Only -1 (none) and indexes past the end are
// mended. A value below -1 names no record either, but it is kept as it stands while
// records remain (CheckDefaultApplication.KeepsTheDefaultWithinTheRecords).
SHORT DefaultWithinRecords(SHORT app, WORD count)
{
    if (app == -1 && count > 0)
        app = 0;
    if (app >= static_cast<LONG>(count))
        app = 0;
    if (count == 0)
        app = -1;
    return app;
}

// One removal's work: the name, the records counted when it began, the Preferences it
// writes, and the window the records move through.
struct Removal {
    const TextMatcher& sameName;
    WORD count;
    Preferences prefs;
    RegistryRecord* window;
    DWORD windowRecords;
};

// Drops the records of records[0..n-1] (file indexes first..first+n-1) that carry the
// name, keeping the others in order at the front; FirstTimeFlag and DefaultApp change
// for each one dropped. Returns how many were kept.
DWORD DropNamedRecords(RegistryRecord* records, DWORD n, DWORD first, const TextMatcher& sameName,
                       Preferences& prefs)
{
    DWORD kept = 0;
    for (DWORD i = 0; i < n; ++i) {
        if (sameName.Matches(records[i].AppName, kAppNameSize)) {
            prefs.FirstTimeFlag = 1;
            // DefaultApp is not shifted for the records removed in front of it.
            if (prefs.DefaultApp == static_cast<LONG>(first + i))
                prefs.DefaultApp = -1;
            continue;
        }
        if (kept != i)
            CopyMemory(&records[kept], &records[i], kRecordSize);
        ++kept;
    }
    return kept;
}

bool EndFileAt(HANDLE file, DWORD size)
{
    return SeekTo(file, size) && SetEndOfFile(file);
}

// Writes into `to` the kept records of `from` in their order, then the count and the
// Preferences block, and ends `to` there. False when a write failed. From another file
// each window is read where the last one ended while the reads are whole; within the
// same file the writes move the position, and each is read at its own offset.
bool WriteKeptRecords(HANDLE from, HANDLE to, const Removal& removal)
{
    Preferences prefs = removal.prefs;
    DWORD kept = 0;
    bool positioned = false;   // the position of `from` is where this window starts
    for (DWORD first = 0; first < removal.count; first += removal.windowRecords) {
        DWORD n = removal.count - first < removal.windowRecords ? removal.count - first : removal.windowRecords;
        positioned = (positioned ? ReadNextRecords(from, n, removal.window)
                                 : ReadRecords(from, first, n, removal.window)) &&
                     from != to;
        DWORD keptHere = DropNamedRecords(removal.window, n, first, removal.sameName, prefs);
        if (!WriteRecords(to, kept, keptHere, removal.window))
            return false;
        kept += keptHere;
    }
    return WriteHeader(to, static_cast<WORD>(kept), prefs) && EndFileAt(to, RecordOffset(kept));
}

// Rewrites the file where it is, with one write of the whole new contents: a process
// that dies meanwhile leaves the old file or the new one, as a replace would. Without
// memory for the whole file the records move through the window instead, which a kill
// can leave with one record counted twice, but never with one lost.
bool RewriteInPlace(HANDLE file, const Removal& removal)
{
    // One record more than the file holds leaves room for the 280 bytes in front.
    static_assert(kRecordsOffset <= kRecordSize, "the header fits the extra record");
    RegistryList image(static_cast<DWORD>(removal.count) + 1);
    if (image.ok()) {
        BYTE* bytes = reinterpret_cast<BYTE*>(image.records());
        auto* records = reinterpret_cast<RegistryRecord*>(bytes + kRecordsOffset);
        ReadRecords(file, 0, removal.count, records);
        Preferences prefs = removal.prefs;
        DWORD kept = DropNamedRecords(records, removal.count, 0, removal.sameName, prefs);
        EncodeHeader(static_cast<WORD>(kept), prefs, bytes);
        return WriteDbAt(file, 0, bytes, RecordOffset(kept)) && EndFileAt(file, RecordOffset(kept));
    }
    // A kept record never moves to a later place, so the window can compact the file
    // into itself; the count goes last.
    return WriteKeptRecords(file, file, removal);
}

// A file that cannot be read may hold any record; a missing one, or a directory, none.
bool UnreadableFileMayHoldRecords()
{
    const char* path = RegPath();
    DWORD attributes = path ? GetFileAttributesA(path) : INVALID_FILE_ATTRIBUTES;
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// After a removal that could not be written: whether the file may still hold a record
// of the name.
bool NameMayRemain(const TextMatcher& sameName, const Deadline& deadline)
{
    RegDbHandle file(OpenRegDBToRead(deadline));
    if (!file.valid())
        return UnreadableFileMayHoldRecords();
    bool found = false;
    ScanRecords(file.get(), ReadCount(file.get()), [&](WORD, RegistryRecord& record) {
        found = sameName.Matches(record.AppName, kAppNameSize);
        return found ? Visit::Stop : Visit::Next;
    });
    return found;
}

// Builds the new contents in a new aside file, writes them through to the disk, gives
// them the old file's rights and moves them over it. False, with the aside gone and the
// old file as it was, when any step is refused. The database's handle is closed either
// way: the replace needs every handle of ours on the old file closed.
bool ReplaceWithout(RegDbHandle& file, const Removal& removal, const Deadline& deadline)
{
    char asidePath[MAX_PATH];
    FileHandle aside(CreateAside(asidePath));
    if (!aside.valid()) {
        file.Close();
        return false;
    }
    // The flush comes before the rights, so that the disk's commit it waits for carries
    // none of their changes.
    bool built = WriteKeptRecords(file.get(), aside.get(), removal) && FlushFileBuffers(aside.get());
    DWORD error = built ? 0 : GetLastError();
    bool ready = built && TakeRightsOf(file.get(), aside.get(), asidePath);
    if (built && !ready)
        error = GetLastError();
    file.Close();
    if (ready && MoveOverDb(aside, asidePath, deadline))
        return true;
    aside.Close();
    DeleteAside(asidePath);
    if (!built)
        TraceError("kvbreg32: the new database could not be built beside it (error %lu); it is rewritten in place\n",
                   error);
    else if (!ready)
        TraceError("kvbreg32: the database's rights cannot be copied (error %lu); it is rewritten in place\n", error);
    return false;
}

// The records of the name leave the open file: moved out in a replace where the system
// lets them, else rewritten where the file is, still under the lock (another program
// holds it open past the call's bound, its rights cannot be carried over, or nothing can
// be written beside it). Without memory for the window the file keeps its records, and
// only the default is put right. True when the records went; `file` is closed either way.
bool RemoveFromFile(const RegDbLock& held, RegDbHandle& file, const TextMatcher& sameName, DefaultFirst defaultFirst)
{
    const DbHeader header = ReadHeader(file.get());
    const WORD count = header.count;
    RecordWindow window;
    Removal removal = {sameName, count, header.prefs, window.records(), kScanWindowRecords};
    const SHORT storedDefault = removal.prefs.DefaultApp;
    if (defaultFirst == DefaultFirst::WithinRecords)
        removal.prefs.DefaultApp = DefaultWithinRecords(removal.prefs.DefaultApp, count);
    if (!window.ok()) {
        if (removal.prefs.DefaultApp != storedDefault)
            WritePreferences(file.get(), &removal.prefs);
        file.Close();
        return false;
    }
    if (ReplaceWithout(file, removal, held.deadline()))
        return true;
    // Not when the records or the block could not be read: the rewrite would be built on them.
    if (WriteHandleReadFailed())
        return false;
    RegDbHandle inPlace(OpenRegDBToWrite(held));
    return inPlace.valid() && RewriteInPlace(inPlace.get(), removal);
}

} // namespace

BOOL DeleteRegistry(const RegDbLock& held, const char* name, DefaultFirst defaultFirst)
{
    TextMatcher sameName(name, LetterCase::Ignored);
    bool removed = false;
    // Without the lock nothing is written; the result says whether the name may be there.
    if (held.owned()) {
        DropStaleAsides(held);
        RegDbHandle file(OpenRegDBToWrite(held));
        removed = file.valid() && RemoveFromFile(held, file, sameName, defaultFirst);
    }
    return removed || !NameMayRemain(sameName, held.deadline()) ? TRUE : FALSE;
}

SHORT CheckDefaultApplication(RegDbSession& db)
{
    SeenHeader seen = {};
    if (db.valid())
        seen = db.Header();
    Preferences& prefs = seen.fields.prefs;
    const WORD count = seen.fields.count;
    const SHORT stored = prefs.DefaultApp;
    prefs.DefaultApp = DefaultWithinRecords(prefs.DefaultApp, count);
    // A block the file holds whole, with the default already within the records, is
    // left as it is: writing it again would write the same bytes.
    if (db.valid() && !(seen.whole && prefs.DefaultApp == stored))
        db.Wrote(WritePreferences(db.file(), &prefs), count, prefs, false);
    return prefs.DefaultApp;
}

void SetZelkorDefault(RegDbSession& db, const char* name)
{
    // Other names leave the file untouched, Preferences not even read.
    if (lstrcmpA(name, kZelkorName) != 0 && lstrcmpA(name, kZelkorProName) != 0)
        return;
    if (!db.valid())
        return;
    db.TakeScanStart();   // the reads below move the position and fill the window
    // The block may be written below without the session keeping it: it is asked again.
    db.Wrote(false, 0, Preferences{}, false);
    Preferences prefs;
    ReadPreferences(db.file(), &prefs);
    TextMatcher sameName(name, LetterCase::Matters);
    ScanRecords(db.file(), ReadCount(db.file()), [&](WORD index, RegistryRecord& record) {
        // A signed 16-bit DefaultApp can designate only the first 32768 records.
        if (index <= 0x7FFF && sameName.Matches(record.AppName, kAppNameSize))
            prefs.DefaultApp = static_cast<SHORT>(index);
        return Visit::Next;
    }, ScanStart{}, &db.window());
    WritePreferences(db.file(), &prefs);
}

} // namespace kvb
