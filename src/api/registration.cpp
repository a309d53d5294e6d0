// The calls by which setup programs and scanning applications enter and remove themselves.
#include "kvbreg32.h"
#include "api/launch_event.h"
#include "regdb/fieldtext.h"
#include "regdb/registry.h"
#include "regdb/regfile.h"
#include "sti/sti_register.h"

using namespace kvb;

namespace {

RegistryRecord MakeRecord(LPCSTR appName, LPCSTR commandLine, HWND window, DWORD newFlag)
{
    RegistryRecord record = {};
    lstrcpynA(record.AppName, appName, kStoredNameChars + 1);
    lstrcpynA(record.AppPath, commandLine, kStoredPathChars + 1);
    record.AppWnd = static_cast<DWORD>(reinterpret_cast<UINT_PTR>(window));
    record.NewFlag = newFlag;
    return record;
}

UINT ScannerButtonMessage()
{
    return RegisterWindowMessageA(KVBREG32_MSG_SCANNER_BUTTON);
}

} // namespace

UINT WINAPI InstallLaunchApp(LPCSTR appName, LPCSTR commandLine)
{
    if (!appName || !commandLine)
        return 0;
    RegistryRecord record = MakeRecord(appName, commandLine, nullptr, 1);
    UINT result = 0;
    {
        RegDbSession db;
        result = AddRegistry(db, record) ? ScannerButtonMessage() : 0;
        CheckDefaultApplication(db);
        SetZelkorDefault(db, appName);
    }
    // An application that was not stored is not entered anywhere else either.
    if (result)
        StiRegisterLaunchApp(appName, commandLine, 1, nullptr);
    return result;
}

// The hand-over of a launch by button: the first application to register after it
// takes the press. The test and the reset are one step under the database lock, so
// two applications registering at once cannot both take it (the session is the proof).
static bool TakeLaunchHandOver(const RegDbSession&)
{
    HANDLE launched = LaunchEvent();
    return launched && WaitForSingleObject(launched, 0) == WAIT_OBJECT_0 && ResetEvent(launched);
}

UINT WINAPI RegisterLaunchApp(HWND window, LPCSTR appName, LPCSTR commandLine, DWORD)
{
    if (!window || !IsWindow(window) || !appName || !commandLine)
        return 0;
    RegistryRecord record = MakeRecord(appName, commandLine, window, 0);
    UINT result = 0;
    bool pressed = false;
    {
        RegDbSession db;
        result = AddRegistry(db, record) ? ScannerButtonMessage() : 0;
        CheckDefaultApplication(db);
        if (result)
            pressed = TakeLaunchHandOver(db);
    }
    // A window that was not stored is announced nowhere and takes no press.
    if (!result)
        return 0;
    // Every top-level window hears of the window; a broadcast is never made under the lock.
    AnnounceRegistry(record);
    if (pressed)
        PostMessageA(window, ScannerButtonMessage(), 0, 0);
    StiRegisterLaunchApp(appName, commandLine, 1, window);
    return result;
}

BOOL WINAPI UnregisterLaunchApp(LPCSTR appName)
{
    if (!appName) {
        CheckDefaultApplication();
        return FALSE;
    }
    StiRegisterLaunchApp(appName, "NULL", 0, nullptr);
    // The default is kept within the records before the removal, in the removal's lock.
    return CheckDefaultAndDeleteRegistry(appName);
}

BOOL WINAPI IsAppAlone(LPCSTR commandLine)
{
    if (!commandLine)
        return FALSE;
    RegDbHandle file(OpenRegDB(RegDbAccess::Read));
    if (!file.valid() || ReadCount(file.get()) != 1)
        return FALSE;
    RegistryRecord record = {};
    ReadRecords(file.get(), 0, 1, &record);
    return FieldEquals(record.AppPath, kAppPathSize, commandLine);
}
