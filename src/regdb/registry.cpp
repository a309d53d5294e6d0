#include "regdb/registry.h"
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
        stored = AppendRecord(file, record);
        if (stored) {
            prefs.FirstTimeFlag = FirstTimeNotification(name) ? 1 : 0;
            WritePreferences(file, &prefs);
        }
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

// Whether `to` already holds these n records at record `at`, read into `seen`.
bool HoldsAlready(HANDLE to, DWORD at, const RegistryRecord* records, DWORD n, RegistryRecord* seen)
{
    DWORD size = n * kRecordSize;
    return seen && n && ReadAt(to, RecordOffset(at), seen, size) == size && memcmp(seen, records, size) == 0;
}

// Writes into `to` the kept records of `from` in their order, then the count and the
// Preferences block, and ends `to` there. False when a write failed. With `seen` (room
// for a window) a window of records that `to` already holds is not written again: the
// spare, the file before the last removal, mostly holds the new one already, and then
// only the change is written and flushed. Past the first window that differs, the
// records of the two files stand a record or two apart, so the rest is not compared.
bool WriteKeptRecords(HANDLE from, HANDLE to, WORD count, const TextMatcher& sameName, Preferences prefs,
                      RegistryRecord* window, DWORD windowRecords, RegistryRecord* seen = nullptr)
{
    DWORD kept = 0;
    for (DWORD first = 0; first < count; first += windowRecords) {
        DWORD n = count - first < windowRecords ? count - first : windowRecords;
        ReadRecords(from, first, n, window);
        DWORD keptHere = DropNamedRecords(window, n, first, sameName, prefs);
        if (!HoldsAlready(to, kept, window, keptHere, seen)) {
            seen = nullptr;
            if (!WriteRecords(to, kept, keptHere, window))
                return false;
        }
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
bool NameMayRemain(const TextMatcher& sameName)
{
    RegDbHandle file(OpenRegDB(RegDbAccess::Read));
    if (!file.valid())
        return UnreadableFileMayHoldRecords();
    bool found = false;
    ScanRecords(file.get(), ReadCount(file.get()), [&](WORD, RegistryRecord& record) {
        found = sameName.Matches(record.AppName, kAppNameSize);
        return found ? Visit::Stop : Visit::Next;
    });
    return found;
}

// A file with another name linked to it would keep the old records under that name.
bool HasOtherLinks(HANDLE file)
{
    return FileNameCount(file) > 1;
}

} // namespace

BOOL DeleteRegistry(const RegDbLock&, const char* name, DefaultFirst defaultFirst)
{
    // The spare is looked for before the file is opened (see Aside).
    Aside aside;
    TextMatcher sameName(name, LetterCase::Ignored);
    RegDbHandle file(OpenRegDB(RegDbAccess::Read));
    if (!file.valid())
        return UnreadableFileMayHoldRecords() ? FALSE : TRUE;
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
        file.Close();
        if (prefs.DefaultApp != storedDefault) {
            RegDbHandle writable(OpenRegDB(RegDbAccess::ReadWrite));
            if (writable.valid())
                WritePreferences(writable.get(), &prefs);
        }
        return NameMayRemain(sameName) ? FALSE : TRUE;
    }

    // A second name that a process left beside the file (it died between the name and
    // the replace) is no other name of it: it goes, and the file is opened again.
    bool linked = HasOtherLinks(file.get());
    if (linked) {
        file.Close();
        bool dropped = aside.DropOtherName();
        file.Reset(OpenRegDB(RegDbAccess::Read));
        if (!file.valid())
            return UnreadableFileMayHoldRecords() ? FALSE : TRUE;
        linked = !dropped || HasOtherLinks(file.get());
    }
    HANDLE asideFile = linked ? INVALID_HANDLE_VALUE : aside.Open();
    RegistryList seen(asideFile != INVALID_HANDLE_VALUE ? windowRecords : 0);
    AsideFile state = AsideFile::NotBuilt;
    if (asideFile != INVALID_HANDLE_VALUE &&
        WriteKeptRecords(file.get(), asideFile, count, sameName, prefs, window.records(), windowRecords,
                         seen.records()) &&
        aside.Flush())
        state = aside.TakeRightsOf(file.get()) ? AsideFile::Ready : AsideFile::RightsNotTaken;
    if (state == AsideFile::Ready)
        aside.KeepReplaced(file.get());
    // The replace needs every handle of the old file closed, ours too.
    file.Close();
    if (asideFile != INVALID_HANDLE_VALUE && aside.Replace(state))
        return TRUE;
    // The file stays open elsewhere for longer than the retries wait, its rights cannot
    // be carried over, another name is linked to it, or nothing can be written beside
    // it: rewrite it where it is, still under the lock.
    if (linked)
        OutputDebugStringA("kvbreg32: the database has another name linked to it; it is rewritten in place\n");
    else if (asideFile == INVALID_HANDLE_VALUE)
        OutputDebugStringA("kvbreg32: nothing can be written beside the database; it is rewritten in place\n");
    RegDbHandle inPlace(OpenRegDB(RegDbAccess::ReadWrite));
    if (inPlace.valid() && RewriteInPlace(inPlace.get(), count, sameName, prefs, window.records(), windowRecords))
        return TRUE;
    inPlace.Close();
    return NameMayRemain(sameName) ? FALSE : TRUE;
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
