// SPDX-License-Identifier: MIT
// The launch dispatch: a button press reaches the registered application.
#include "kvbreg32.h"
#include "api/removal.h"
#include "launch/exec_result.h"
#include "launch/handover.h"
#include "launch/messages.h"
#include "launch/press_note.h"
#include "launch/starting_copy.h"
#include "regdb/dblock.h"
#include "regdb/fieldtext.h"
#include "regdb/reglist.h"
#include <cstring>

using namespace kvb;

namespace {

enum class MatchField { AppName, AppPath };

// A string takes part in a comparison only when it fits a 260-byte buffer with its
// NUL; a null one matches nothing. Returns its length, or -1.
int ComparableLength(const char* wanted)
{
    if (!wanted)
        return -1;
    size_t length = FieldLength(wanted, MAX_PATH);
    return length < MAX_PATH ? static_cast<int>(length) : -1;
}

// Reads the first matching record of the `count` the open file holds, through `window`
// from `start`; false when none matches.
bool FindRecord(HANDLE file, WORD count, MatchField field, const char* wanted, RegistryRecord& found,
                WORD& foundIndex, ScanStart start, RecordWindow& window)
{
    int length = ComparableLength(wanted);
    if (length < 0)
        return false;
    bool matched = false;
    ScanRecords(file, count, [&](WORD index, RegistryRecord& record) {
        bool same = field == MatchField::AppName
                        ? FieldEqualsUpperCase(record.AppName, kAppNameSize, wanted, length)
                        : FieldEqualsUpperCase(record.AppPath, kAppPathSize, wanted, length);
        if (!same)
            return Visit::Next;
        found = record;
        foundIndex = index;
        matched = true;
        return Visit::Stop;
    }, start, &window);
    return matched;
}

// What became of a start: WinExec's result, and for a program that is gone whether its
// registration went with it.
struct StartResult {
    UINT exec;
    bool unregistered;
};

// The application is started from its command line; LaunchAppPath and LaunchPending
// are already in the file when `mayStore`, so the new instance finds them. A program that
// is gone is unregistered, within what is left of the press's bound, only when the press
// may store at all.
StartResult StartApplication(const char* appName, const char* appPath, bool mayStore, const Deadline& deadline)
{
    SignalHandover();
    StartResult result = {WinExec(appPath, SW_SHOW), false};
    EndStartCall(ExecStarted(result.exec));
    if (ExecStarted(result.exec))
        return result;
    if (ExecFailureUnregisters(result.exec) && mayStore)
        result.unregistered = RemoveApplication(appName, deadline) != FALSE;
    CancelHandover();
    return result;
}

// What the look at the file under the lock decided.
enum class Route { Nowhere, Tell, Start, WaitForCopy };

BOOL Dispatch(MatchField field, const char* wanted, const char* device = nullptr, const char* event = nullptr)
{
    // Written to the press log when the call returns, after the database lock is let go,
    // whole: with the device and the event of the press.
    PressNote note(field == MatchField::AppName ? PressCall::LaunchApplication : PressCall::LaunchExe, wanted);
    note.StillImage(device, event);
    RegistryRecord record;
    WORD index = 0;
    // A press that finds a copy of the application starting waits for it once, then
    // looks again: by then the copy has taken its own press and counts this one as a
    // "ScannerButton", or it never came and the press goes on as if there were no copy.
    for (bool mayWait = true;; mayWait = false) {
        const Deadline deadline(kPressCallBoundMs);
        Route route = Route::Nowhere;
        bool mayStore = false;
        {
            // The search and the Preferences update are one read-modify-write: the record
            // found is the one recorded as launched. Without the lock within the press's
            // bound the press still goes where the file says, and stores nothing. Nothing
            // that can block happens here.
            RegDbLock lock(deadline);
            if (!lock.owned())
                note.DatabaseBusy();
            SeenHeader seen = {};
            // The open's read of the 280 bytes brings the first records into the window.
            RecordWindow records;
            RegDbHandle file(OpenRegDBToWrite(lock, &seen, records.head()));
            mayStore = file.valid();
            // A file that takes no writes still says where the press goes.
            if (!mayStore)
                file.Reset(OpenRegDBToRead(deadline));
            if (!file.valid())
                note.DatabaseUnavailable();
            // The count and the block from one read (the write open's): the search writes
            // nothing in between.
            DbHeader header = seen.fields;
            if (file.valid() && !seen.known)
                header = ReadHeader(file.get());
            const ScanStart start = mayStore ? ScanStart{seen.atRecords, seen.recordsAhead} : ScanStart{};
            if (!file.valid() || !FindRecord(file.get(), header.count, field, wanted, record, index, start, records)) {
                file.Close();
                note.TakeLogLock(lock.hold());
                return TRUE;
            }
            note.Found(index, record);
            HWND window = StoredWindow(record.AppWnd);
            bool alive = window && IsWindow(window);
            route = alive ? Route::Tell : Route::Start;
            if (mayStore) {
                Preferences& prefs = header.prefs;
                // Only a press that could store a start of its own waits for another's.
                if (mayWait && lock.owned() && CopyIsStarting(prefs, record)) {
                    route = Route::WaitForCopy;
                } else {
                    const Preferences stored = prefs;
                    FieldToString(record.AppPath, kAppPathSize, prefs.LaunchAppPath, sizeof prefs.LaunchAppPath);
                    // A live window takes the press itself; otherwise the start is pending.
                    if (!alive)
                        prefs.LaunchPending = 1;
                    // A block the file holds whole that the press leaves as it was is not
                    // written again (a press of the application pressed last).
                    bool same = seen.whole && memcmp(&stored, &prefs, sizeof prefs) == 0;
                    if ((same || WritePreferences(file.get(), &prefs)) && !alive && lock.owned())
                        MarkStarting(lock);
                }
            }
            mayStore = mayStore && lock.owned();
            // The entry is written next, but for a wait on a starting copy, which blocks:
            // the log's lock is taken as this one goes, if it is free.
            if (route != Route::WaitForCopy) {
                file.Close();
                note.TakeLogLock(lock.hold());
            }
        }
        if (route == Route::WaitForCopy) {
            char appPath[kAppPathSize + 1];
            FieldToString(record.AppPath, kAppPathSize, appPath, sizeof appPath);
            note.HeldForStart();
            WaitForStartingCopy(appPath, kStartingBoundMs);
            continue;
        }
        if (route == Route::Tell) {
            HWND window = StoredWindow(record.AppWnd);
            note.Told(window, PostMessageA(window, ScannerButtonMessage(), 0, 0));
            return TRUE;
        }
        char appName[kAppNameSize + 1];
        char appPath[kAppPathSize + 1];
        FieldToString(record.AppName, kAppNameSize, appName, sizeof appName);
        FieldToString(record.AppPath, kAppPathSize, appPath, sizeof appPath);
        note.Starting();
        StartResult started = StartApplication(appName, appPath, mayStore, deadline);
        note.Ran(started.exec, started.unregistered);
        return TRUE;
    }
}

} // namespace

BOOL WINAPI LaunchApplication(LPCSTR appName)
{
    return Dispatch(MatchField::AppName, appName);
}

BOOL WINAPI LaunchExe(LPCSTR commandLine)
{
    return Dispatch(MatchField::AppPath, commandLine);
}

BOOL WINAPI LaunchApplicationEx(LPCSTR appName, LPCSTR device, LPCSTR event)
{
    return Dispatch(MatchField::AppName, appName, device, event);
}
