#include "regdb/registry.h"
#include "regdb/dblock.h"
#include "regdb/fieldtext.h"
#include "regdb/reglist.h"
#include "regdb/replace.h"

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

BOOL AddRegistry(RegistryRecord& record)
{
    char name[kAppNameSize + 1];
    FieldToString(record.AppName, kAppNameSize, name, sizeof name);
    // Once per call, new record or update; a post never blocks, so it is made before the lock.
    if (record.AppWnd)
        PostMessageA(HWND_BROADCAST, RegisterWindowMessageA("NewRegistry"), record.AppWnd, 0);

    BOOL stored = TRUE;
    RegDbLock lock;
    RegDbHandle file(OpenRegDB(RegDbAccess::ReadWrite));
    if (!file.valid())
        return stored;
    WORD count = ReadCount(file.get());
    bool matched = false;
    ScanRecords(file.get(), count, [&](WORD, RegistryRecord& existing) {
        if (!FieldEqualsNoCase(existing.AppName, kAppNameSize, name))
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
        ReadPreferences(file.get(), &prefs);
        record.NewFlag = 1;
        if (AppendRecord(file.get(), record)) {
            prefs.FirstTimeFlag = FirstTimeNotification(name) ? 1 : 0;
            WritePreferences(file.get(), &prefs);
        } else if (count == kMaxRecordCount) {
            stored = FALSE;
        }
    }
    return stored;
}

BOOL DeleteRegistry(const char* name)
{
    RegDbLock lock;
    RegDbHandle file(OpenRegDB(RegDbAccess::Read));
    if (!file.valid())
        return TRUE;
    WORD count = ReadCount(file.get());
    // The whole new file is built in memory; without that memory the file stays as it is.
    RegistryList contents(count, kRecordsOffset);
    if (!contents.ok())
        return TRUE;
    ReadAt(file.get(), 0, contents.bytes(), kRecordsOffset + count * kRecordSize);
    file.Close();

    Preferences prefs;
    CopyMemory(&prefs, contents.bytes() + kPreferencesOffset, sizeof prefs);
    RegistryRecord* records = contents.records();
    DWORD kept = 0;
    for (DWORD i = 0; i < count; ++i) {
        if (FieldEqualsNoCase(records[i].AppName, kAppNameSize, name)) {
            prefs.FirstTimeFlag = 1;
            // DefaultApp is not shifted for the records removed in front of it.
            if (prefs.DefaultApp == static_cast<LONG>(i))
                prefs.DefaultApp = -1;
            continue;
        }
        if (kept != i)
            CopyMemory(&records[kept], &records[i], sizeof records[i]);
        ++kept;
    }
    contents.bytes()[0] = static_cast<BYTE>(kept & 0xFF);
    contents.bytes()[1] = static_cast<BYTE>(kept >> 8);
    CopyMemory(contents.bytes() + kPreferencesOffset, &prefs, sizeof prefs);
    ReplaceRegDB(contents.bytes(), kRecordsOffset + kept * kRecordSize);
    return TRUE;
}

SHORT CheckDefaultApplication()
{
    RegDbLock lock;
    RegDbHandle file(OpenRegDB(RegDbAccess::ReadWrite));
    Preferences prefs = {};
    WORD count = 0;
    if (file.valid()) {
        ReadPreferences(file.get(), &prefs);
        count = ReadCount(file.get());
    }
    SHORT app = prefs.DefaultApp;
    if (app == -1 && count > 0)
        app = 0;
    if (app >= static_cast<LONG>(count))
        app = 0;
    if (count == 0)
        app = -1;
    prefs.DefaultApp = app;
    if (file.valid())
        WritePreferences(file.get(), &prefs);
    return app;
}

void SetZelkorDefault(const char* name)
{
    if (lstrcmpA(name, kZelkorName) != 0 && lstrcmpA(name, kZelkorProName) != 0)
        return;
    RegDbLock lock;
    RegDbHandle file(OpenRegDB(RegDbAccess::ReadWrite));
    if (!file.valid())
        return;
    Preferences prefs;
    ReadPreferences(file.get(), &prefs);
    ScanRecords(file.get(), ReadCount(file.get()), [&](WORD index, RegistryRecord& record) {
        // A signed 16-bit DefaultApp can designate only the first 32768 records.
        if (index <= 0x7FFF && FieldEquals(record.AppName, kAppNameSize, name))
            prefs.DefaultApp = static_cast<SHORT>(index);
        return Visit::Next;
    });
    WritePreferences(file.get(), &prefs);
}

} // namespace kvb
