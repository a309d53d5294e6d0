// SPDX-License-Identifier: MIT
// Moving a machine from the legacy button manager to the still-image event service.
#include "kvbreg32.h"
#include "regdb/fieldtext.h"
#include "regdb/reglist.h"
#include "sti/sti_register.h"
#include "update/start_menu_sweep.h"
#include <ole2.h>

using namespace kvb;

namespace {

constexpr char kManagerClass[] = "NimbrelClass";
constexpr char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr char kRunValue[] = "kvbwatch";
// The legacy manager was a 32-bit program, so its Run value is in the registry's 32-bit
// view: the 64-bit DLL reaches it with KEY_WOW64_32KEY, and clears a value of that name
// in its own view as well; the 32-bit DLL's own view is the 32-bit one.
#ifdef _WIN64
constexpr REGSAM kRunKeyViews[] = {KEY_WOW64_32KEY, KEY_WOW64_64KEY};
#else
constexpr REGSAM kRunKeyViews[] = {0};
#endif
constexpr DWORD kLookIntervalMs = 100;
// A manager that ignores WM_CLOSE must not hold the update for ever.
constexpr DWORD kManagerWaitMs = 10000;

void RegisterEveryApplication()
{
    RegDbHandle file(OpenRegDBToRead(Deadline(kSetupCallBoundMs)));
    if (!file.valid())
        return;
    WORD count = ReadCount(file.get());
    RegistryList list(count);
    if (!list.ok())
        return;
    ReadRecords(file.get(), 0, count, list.records());
    // Only records the file really holds: a damaged file may count more than it has.
    DWORD size = GetFileSize(file.get(), nullptr);
    DWORD present = size == INVALID_FILE_SIZE || size < kRecordsOffset ? 0 : (size - kRecordsOffset) / kRecordSize;
    if (present > count)
        present = count;
    // The file is not held open while the service works.
    file.Close();
    // One session for the whole list: COM, the service library and its interface once.
    StiSession service;
    for (DWORD i = 0; i < present; ++i) {
        // A nameless entry could never be started: kvbenrol needs a name to pass on.
        if (list.records()[i].AppName[0] == '\0')
            continue;
        char appName[kAppNameSize + 1];
        char appPath[kAppPathSize + 1];
        FieldToString(list.records()[i].AppName, kAppNameSize, appName, sizeof appName);
        FieldToString(list.records()[i].AppPath, kAppPathSize, appPath, sizeof appPath);
        service.Register(appName, appPath);
    }
}

BOOL CALLBACK AskManagerWindowToClose(HWND window, LPARAM)
{
    char className[sizeof kManagerClass + 1];
    // Window classes ignore letter case, as FindWindowA does.
    if (GetClassNameA(window, className, sizeof className) && lstrcmpiA(className, kManagerClass) == 0)
        PostMessageA(window, WM_CLOSE, 0, 0);
    return TRUE;
}

void CloseLegacyManager()
{
    // Every window of the class is asked, not only the first one found.
    EnumWindows(AskManagerWindowToClose, 0);
    DWORD start = GetTickCount();
    while (FindWindowA(kManagerClass, nullptr) && GetTickCount() - start < kManagerWaitMs)
        Sleep(kLookIntervalMs);
}

void RemoveRunEntry()
{
    for (REGSAM view : kRunKeyViews) {
        HKEY key = nullptr;
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kRunKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE | view,
                            nullptr, &key, nullptr) != ERROR_SUCCESS)
            continue;
        RegDeleteValueA(key, kRunValue);
        RegCloseKey(key);
    }
}

void SweepStartMenus()
{
    HRESULT init = OleInitialize(nullptr);
    RemoveStartMenuShortcuts();
    if (SUCCEEDED(init))
        OleUninitialize();
}

} // namespace

void WINAPI UpdateButtonSupport(HWND, HINSTANCE, LPSTR, int)
{
    RegisterEveryApplication();
    CloseLegacyManager();
    RemoveRunEntry();
    SweepStartMenus();
}
