#include "regdb/registry.h"
#include "regdb/asides.h"
#include "regdb/dblock.h"
#include "regdb/fieldtext.h"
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

BOOL AddRegistry(const RegDbSession& db, RegistryRecord& record)
{
    char name[kAppNameSize + 1];
    FieldToString(record.AppName, kAppNameSize, name, sizeof name);
    if (!db.valid())
        return FALSE;
    HANDLE file = db.file();
    WORD count = ReadCount(file);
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
    });
    if (!matched) {
        Preferences prefs;
        ReadPreferences(file, &prefs);
        record.NewFlag = 1;
        prefs.FirstTimeFlag = FirstTimeNotification(name) ? 1 : 0;
        stored = AppendRecord(file, record, prefs);
    }
    if (!stored)
        OutputDebugStringA("kvbreg32: a record could not be stored\n");
    return stored ? TRUE : FALSE;
}

namespace {

// DefaultApp kept within `count` records. Only -1 (none) and indexes past the end are
// mended. A value below -1 names no record either, but it is kept as it stands while
// records remain: programs that read the file have always found it so.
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

// Records are moved through a window of this many at a time (see kScanWindowRecords).
constexpr DWORD kRemovalWindowRecords = kScanWindowRecords;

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
// Preferences block, and ends `to` there. False when a write failed.
bool WriteKeptRecords(HANDLE from, HANDLE to, WORD count, const TextMatcher& sameName, Preferences prefs,
                      RegistryRecord* window, DWORD windowRecords)
{
    DWORD kept = 0;
    for (DWORD first = 0; first < count; first += windowRecords) {
        DWORD n = count - first < windowRecords ? count - first : windowRecords;
        ReadRecords(from, first, n, window);
        DWORD keptHere = DropNamedRecords(window, n, first, sameName, prefs);
        if (!WriteRecords(to, kept, keptHere, window))
            return false;
        kept += keptHere;
    }
    return WriteCount(to, static_cast<WORD>(kept)) && WritePreferences(to, &prefs) && EndFileAt(to, RecordOffset(kept));
}

// Rewrites the file where it is, with one write of the whole new contents: a process
// that dies meanwhile leaves the old file or the new one, as a replace would. Without
// memory for the whole file the records move through the window instead, which a kill
// can leave with one record counted twice, but never with one lost.
bool RewriteInPlace(HANDLE file, WORD count, const TextMatcher& sameName, Preferences prefs,
                    RegistryRecord* window, DWORD windowRecords)
{
    // One record more than the file holds leaves room for the 280 bytes in front.
    static_assert(kRecordsOffset <= kRecordSize, "the header fits the extra record");
    RegistryList image(static_cast<DWORD>(count) + 1);
    if (image.ok()) {
        BYTE* bytes = reinterpret_cast<BYTE*>(image.records());
        auto* records = reinterpret_cast<RegistryRecord*>(bytes + kRecordsOffset);
        ReadRecords(file, 0, count, records);
        DWORD kept = DropNamedRecords(records, count, 0, sameName, prefs);
        bytes[0] = static_cast<BYTE>(kept & 0xFF);
        bytes[1] = static_cast<BYTE>(kept >> 8);
        CopyMemory(bytes + kPreferencesOffset, &prefs, sizeof prefs);
        return WriteAt(file, 0, bytes, RecordOffset(kept)) && EndFileAt(file, RecordOffset(kept));
    }
    // A kept record never moves to a later place, so the window can compact the file
    // into itself; the count goes last.
    return WriteKeptRecords(file, file, count, sameName, prefs, window, windowRecords);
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

BOOL RemovalResult(const TextMatcher& sameName, const Deadline& deadline)
{
    return NameMayRemain(sameName, deadline) ? FALSE : TRUE;
}

// An aside that is not moved into place goes; it may have taken the read-only attribute
// of the database.
void DropAside(const char* path)
{
    if (!DeleteFileA(path) && GetLastError() == ERROR_ACCESS_DENIED && SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL))
        DeleteFileA(path);
}

// Builds the new contents in a new aside file, writes them through to the disk, gives
// them the old file's rights and moves them over it. False, with the aside gone and the
// old file as it was, when any step is refused. The database's handle is closed either
// way: the replace needs every handle of ours on the old file closed.
bool ReplaceWithout(RegDbHandle& file, WORD count, const TextMatcher& sameName, const Preferences& prefs,
                    RegistryRecord* window, DWORD windowRecords, const Deadline& deadline)
{
    char asidePath[MAX_PATH];
    FileHandle aside(CreateAside(asidePath));
    if (!aside.valid()) {
        file.Close();
        return false;
    }
    // The flush comes before the rights, so that the disk's commit it waits for carries
    // none of their changes.
    bool built = WriteKeptRecords(file.get(), aside.get(), count, sameName, prefs, window, windowRecords) &&
                 FlushFileBuffers(aside.get());
    bool ready = built && TakeRightsOf(file.get(), aside.get(), asidePath);
    file.Close();
    if (ready && MoveOverDb(aside, asidePath, deadline))
        return true;
    aside.Close();
    DropAside(asidePath);
    if (!built)
        OutputDebugStringA("kvbreg32: the new database could not be built beside it; it is rewritten in place\n");
    else if (!ready)
        OutputDebugStringA("kvbreg32: the database's rights cannot be copied; it is rewritten in place\n");
    return false;
}

} // namespace

BOOL DeleteRegistry(const RegDbLock& held, const char* name, DefaultFirst defaultFirst)
{
    TextMatcher sameName(name, LetterCase::Ignored);
    // Without the lock nothing is written; the result says whether the name may be there.
    if (!held.owned())
        return RemovalResult(sameName, held.deadline());
    DropStaleAsides(held);
    RegDbHandle file(OpenRegDBToWrite(held));
    if (!file.valid())
        return RemovalResult(sameName, held.deadline());
    WORD count = ReadCount(file.get());
    Preferences prefs;
    ReadPreferences(file.get(), &prefs);
    const SHORT storedDefault = prefs.DefaultApp;
    if (defaultFirst == DefaultFirst::WithinRecords)
        prefs.DefaultApp = DefaultWithinRecords(prefs.DefaultApp, count);
    DWORD windowRecords = count < kRemovalWindowRecords ? (count ? count : 1) : kRemovalWindowRecords;
    // Without memory for the records the file keeps them; the default is still put right.
    RegistryList window(windowRecords);
    if (!window.ok()) {
        if (prefs.DefaultApp != storedDefault)
            WritePreferences(file.get(), &prefs);
        file.Close();
        return RemovalResult(sameName, held.deadline());
    }
    if (ReplaceWithout(file, count, sameName, prefs, window.records(), windowRecords, held.deadline()))
        return TRUE;
    // Not when the records or the block could not be read: the rewrite would be built on them.
    if (WriteHandleReadFailed())
        return RemovalResult(sameName, held.deadline());
    // Another program holds the file open for longer than the call's bound, its rights
    // cannot be carried over, or nothing can be written beside it: rewrite it where it
    // is, still under the lock.
    RegDbHandle inPlace(OpenRegDBToWrite(held));
    if (inPlace.valid() && RewriteInPlace(inPlace.get(), count, sameName, prefs, window.records(), windowRecords))
        return TRUE;
    inPlace.Close();
    return RemovalResult(sameName, held.deadline());
}

SHORT CheckDefaultApplication(const RegDbSession& db)
{
    Preferences prefs = {};
    WORD count = 0;
    if (db.valid()) {
        ReadPreferences(db.file(), &prefs);
        count = ReadCount(db.file());
    }
    prefs.DefaultApp = DefaultWithinRecords(prefs.DefaultApp, count);
    if (db.valid())
        WritePreferences(db.file(), &prefs);
    return prefs.DefaultApp;
}

void SetZelkorDefault(const RegDbSession& db, const char* name)
{
    // Other names leave the file untouched, Preferences not even read.
    if (lstrcmpA(name, kZelkorName) != 0 && lstrcmpA(name, kZelkorProName) != 0)
        return;
    if (!db.valid())
        return;
    Preferences prefs;
    ReadPreferences(db.file(), &prefs);
    TextMatcher sameName(name, LetterCase::Matters);
    ScanRecords(db.file(), ReadCount(db.file()), [&](WORD index, RegistryRecord& record) {
        // A signed 16-bit DefaultApp can designate only the first 32768 records.
        if (index <= 0x7FFF && sameName.Matches(record.AppName, kAppNameSize))
            prefs.DefaultApp = static_cast<SHORT>(index);
        return Visit::Next;
    });
    WritePreferences(db.file(), &prefs);
}

} // namespace kvb
