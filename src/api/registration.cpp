// SPDX-License-Identifier: MIT
// The calls by which setup programs and scanning applications enter and remove themselves.
#include "kvbreg32.h"
#include "common/ansi_command_line.h"
#include "common/trace.h"
#include "launch/handover.h"
#include "launch/messages.h"
#include "api/removal.h"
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
    record.AppWnd = WindowToStore(window);
    record.NewFlag = newFlag;
    return record;
}

// A program's path with a '?' names no file: a character the code page lacks was put as
// '?' before the call, and a press would unregister the application. Refused, and traced.
bool NamesNoProgram(LPCSTR commandLine)
{
    if (!ProgramPathHoldsQuestionMark(commandLine))
        return false;
    TraceError("kvbreg32: the program's path in a command line holds a '?' (a character the ANSI code page %lu "
               "lacks, replaced); the call is refused: give the path by its short form, or call the W form\n",
               GetACP());
    return true;
}

// Every top-level window hears of a registered window ("NewRegistry"), as the record
// stores it, once per call.
void AnnounceRegistry(const RegistryRecord& record)
{
    PostMessageA(HWND_BROADCAST, NewRegistryMessage(), record.AppWnd, 0);
}

} // namespace

namespace kvb {

BOOL RemoveApplication(LPCSTR appName, const Deadline& deadline)
{
    // DefaultApp is put right before the name is looked at: even a call without a name
    // leaves it within the records (RegistrationCalls.UnregisterWithoutANameStillNormalisesTheDefault).
    if (!appName) {
        RegDbSession db(deadline);
        CheckDefaultApplication(db);
        return FALSE;
    }
    BOOL removed = FALSE;
    {
        // The removal puts the default right in its own look at the file.
        RegDbLock lock(deadline);
        removed = DeleteRegistry(lock, appName, DefaultFirst::WithinRecords);
    }
    // The service is told after the file, outside the lock (it may block), and only once
    // no record of the name is left: a removal that failed leaves the application where
    // it was, in the file and in the launch list. It is given the name alone; a removal
    // has no command line.
    if (removed)
        StiUnregister(appName);
    return removed;
}

} // namespace kvb

UINT WINAPI InstallLaunchApp(LPCSTR appName, LPCSTR commandLine)
{
    if (!appName || !commandLine || NamesNoProgram(commandLine))
        return 0;
    RegistryRecord record = MakeRecord(appName, commandLine, nullptr, 1);
    UINT result = 0;
    {
        RegDbSession db{Deadline(kSetupCallBoundMs)};
        result = AddRegistry(db, record) ? ScannerButtonMessage() : 0;
        CheckDefaultApplication(db);
        SetZelkorDefault(db, appName);
    }
    // An application that was not stored is not entered anywhere else either.
    if (result)
        StiRegister(appName, commandLine);
    return result;
}

UINT WINAPI RegisterLaunchApp(HWND window, LPCSTR appName, LPCSTR commandLine, DWORD)
{
    if (!window || !IsWindow(window) || !appName || !commandLine || NamesNoProgram(commandLine))
        return 0;
    RegistryRecord record = MakeRecord(appName, commandLine, window, 0);
    UINT result = 0;
    bool pressed = false;
    {
        RegDbSession db{Deadline(kAppCallBoundMs)};
        result = AddRegistry(db, record) ? ScannerButtonMessage() : 0;
        CheckDefaultApplication(db);
        if (result)
            pressed = TakeHandover(db.lock());
    }
    // A window that was not stored is announced nowhere and takes no press.
    if (!result)
        return 0;
    AnnounceRegistry(record);
    if (pressed)
        PostMessageA(window, ScannerButtonMessage(), 0, 0);
    // Once the service was reached, whatever it answered, the window is posted
    // "ScannerButton": the registering application handles the press.
    if (StiRegister(appName, commandLine))
        PostMessageA(window, ScannerButtonMessage(), 0, 0);
    return result;
}

BOOL WINAPI UnregisterLaunchApp(LPCSTR appName)
{
    return RemoveApplication(appName, Deadline(kSetupCallBoundMs));
}

BOOL WINAPI IsAppAlone(LPCSTR commandLine)
{
    if (!commandLine)
        return FALSE;
    RegDbHandle file(OpenRegDBToRead(Deadline(kReadCallBoundMs)));
    if (!file.valid() || ReadCount(file.get()) != 1)
        return FALSE;
    RegistryRecord record = {};
    ReadRecords(file.get(), 0, 1, &record);
    return FieldEquals(record.AppPath, kAppPathSize, commandLine);
}
