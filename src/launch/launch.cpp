// The launch dispatch: a button press reaches the registered application.
#include "kvbreg32.h"
#include "api/launch_event.h"
#include "launch/exec_result.h"
#include "regdb/dblock.h"
#include "regdb/fieldtext.h"
#include "regdb/reglist.h"
#include <cstring>

using namespace kvb;

namespace {

enum class MatchField { AppName, AppPath };

// Equal apart from the letter case of a to z. Each string takes part only when it
// fits a 260-byte buffer; a null one matches nothing.
bool CompareUpperCase(const char* field, size_t fieldSize, const char* wanted)
{
    if (!wanted)
        return false;
    char upperWanted[MAX_PATH];
    size_t length = 0;
    while (length < sizeof upperWanted && wanted[length] != '\0')
        ++length;
    if (length >= sizeof upperWanted || FieldLength(field, fieldSize) >= sizeof upperWanted)
        return false;
    char upperField[MAX_PATH];
    FieldToString(field, fieldSize, upperField, sizeof upperField);
    CopyMemory(upperWanted, wanted, length + 1);
    AsciiUpper(upperField, sizeof upperField);
    AsciiUpper(upperWanted, sizeof upperWanted);
    return strcmp(upperField, upperWanted) == 0;
}

// Reads the first matching record; false when none matches.
bool FindRecord(MatchField field, const char* wanted, RegistryRecord& found)
{
    RegDbHandle file(OpenRegDB(RegDbAccess::Read));
    if (!file.valid())
        return false;
    bool matched = false;
    ScanRecords(file.get(), ReadCount(file.get()), [&](WORD, RegistryRecord& record) {
        bool same = field == MatchField::AppName
                        ? CompareUpperCase(record.AppName, kAppNameSize, wanted)
                        : CompareUpperCase(record.AppPath, kAppPathSize, wanted);
        if (!same)
            return Visit::Next;
        found = record;
        matched = true;
        return Visit::Stop;
    });
    return matched;
}

// Stores the dispatched application as the last launched one, and marks the launch
// pending when it is to be started.
void UpdateLaunchPreferences(const char* appPath, bool setPending)
{
    RegDbLock lock;
    RegDbHandle file(OpenRegDB(RegDbAccess::ReadWrite));
    if (!file.valid())
        return;
    Preferences prefs;
    ReadPreferences(file.get(), &prefs);
    lstrcpynA(prefs.LaunchAppPath, appPath, sizeof prefs.LaunchAppPath);
    if (setPending)
        prefs.LaunchPending = 1;
    WritePreferences(file.get(), &prefs);
}

void DoLaunchApp(const RegistryRecord& record)
{
    char appName[kAppNameSize + 1];
    char appPath[kAppPathSize + 1];
    FieldToString(record.AppName, kAppNameSize, appName, sizeof appName);
    FieldToString(record.AppPath, kAppPathSize, appPath, sizeof appPath);

    HWND window = reinterpret_cast<HWND>(static_cast<UINT_PTR>(record.AppWnd));
    if (window && IsWindow(window)) {
        UpdateLaunchPreferences(appPath, false);
        PostMessageA(window, RegisterWindowMessageA("ScannerButton"), 0, 0);
        return;
    }
    // LaunchAppPath and LaunchPending go into the file in one write, before the event is
    // signalled and the program started, so the new instance finds them.
    UpdateLaunchPreferences(appPath, true);
    HANDLE launched = LaunchEvent();
    if (launched)
        SetEvent(launched);
    UINT result = WinExec(appPath, SW_SHOW);
    if (ExecStarted(result))
        return;
    if (ExecFailureUnregisters(result))
        UnregisterLaunchApp(appName);
    if (launched)
        ResetEvent(launched);
}

BOOL Dispatch(MatchField field, const char* wanted)
{
    RegistryRecord record;
    if (FindRecord(field, wanted, record))
        DoLaunchApp(record);
    return TRUE;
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
