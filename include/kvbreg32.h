/* kvbreg32.dll: the list of applications to start, or tell, when the user presses
 * a document scanner's front-panel button.
 *
 * Link with an import library of the SDK (lib/libkvbreg32.dll.a for MinGW,
 * lib/kvbreg32.lib for Microsoft's linker), or load the DLL and look the functions up
 * by name or ordinal. Strings are ANSI and NUL-terminated; no call changes one.
 * The database is "AUTOLNCH.REG" in the Windows directory, shared by every process.
 * "Cannot be written": read-only, a directory or a link in its place, not to be opened or
 * created, held by another program without sharing for longer than the call's bound, or
 * its lock (a machine-wide mutex) not to be had within that bound. A call that changes
 * the file writes only while it holds the lock; one that cannot have it stores nothing
 * and returns its failure result. Each call's bound, for the lock wait and every retry
 * of an open together:
 *   InstallLaunchApp, UnregisterLaunchApp, UpdateButtonSupport (its file work)   10 s
 *   RegisterLaunchApp, SetPollingState, PushLaunchPending                         5 s
 *   LaunchApplication, LaunchExe: 2 s for the lock; then the press goes on without
 *   storing anything (see there)
 *   IsAppAlone, CheckPollingState (no lock; a missing file is created under it)   2 s */
#ifndef KVBREG32_H
#define KVBREG32_H

#include <windows.h>
#include "kvbreg32_version.h"   /* KVBREG32_VERSION_MAJOR, _MINOR, _PATCH */

#ifdef __cplusplus
extern "C" {
#endif

/* The registered window messages: each process gets the message number with
 * RegisterWindowMessageA(name).
 *   KVBREG32_MSG_SCANNER_BUTTON  posted to an application's window: the button was pressed
 *                                for it; wParam 0, lParam 0. Its number is also what
 *                                InstallLaunchApp and RegisterLaunchApp return.
 *   KVBREG32_MSG_NEW_REGISTRY    posted to every top-level window when an application
 *                                registers a window; wParam = that window's handle in its
 *                                32 significant bits, from a 32-bit or a 64-bit sender. A
 *                                64-bit receiver gets them zero-extended and turns them back
 *                                into the window as Windows converts handles between the
 *                                bitnesses, by sign extension:
 *                                  HWND registered = (HWND)LongToHandle((LONG)wParam);
 *   KVBREG32_MSG_BUTTON_POLL     sent to every top-level window when button polling is
 *                                switched (before the still-image service); wParam 0 or 1. */
#define KVBREG32_MSG_SCANNER_BUTTON "ScannerButton"
#define KVBREG32_MSG_NEW_REGISTRY "NewRegistry"
#define KVBREG32_MSG_BUTTON_POLL "NimbrelButtonPoll"
/* The named manual-reset event that hands a launch by button to the started application. */
#define KVBREG32_LAUNCH_EVENT "kvbwatchAppLaunched"

#ifdef KVBREG32_BUILD
#define KVBREG32_API
#else
#define KVBREG32_API __declspec(dllimport)
#endif

/* Ordinal 2. Installs an application without a window, as a setup program does; a name
 * already there (letter case aside) takes the new command line. At most 79 characters of
 * the name and 255 of the command line are stored. Returns the message number of
 * "ScannerButton", or 0 when nothing was stored (a null string, 65535 records, or a
 * database that cannot be written); then nothing is entered into the still-image service. */
KVBREG32_API UINT WINAPI InstallLaunchApp(LPCSTR appName, LPCSTR commandLine);
/* Ordinal 3. Registers a running application's window; `unused` is ignored.
 * Returns the "ScannerButton" message number, or 0 for a null or destroyed window, a
 * null string, a full database or one that cannot be written; with 0 nothing is
 * announced and no press is taken. When a button press started the application, the
 * window is posted "ScannerButton" for it. */
KVBREG32_API UINT WINAPI RegisterLaunchApp(HWND window, LPCSTR appName, LPCSTR commandLine, DWORD unused);
/* Ordinal 4. Removes every record of that name (letter case aside) and then its
 * still-image entry. TRUE, also when there was none; FALSE for a null name, or when a
 * record of the name is still in a database that cannot be written (or read); then the
 * still-image entry stays too. */
KVBREG32_API BOOL WINAPI UnregisterLaunchApp(LPCSTR appName);
/* Ordinal 5. 1 once after a button press started this command line (letter case aside),
 * and the launch is taken; else 0, also when the database cannot be written. */
KVBREG32_API DWORD WINAPI PushLaunchPending(LPCSTR commandLine);
/* Ordinal 6. Switches button polling (0 off, any positive value on).
 * FALSE for a negative state, and when the database cannot be written (then nothing is
 * sent either). */
KVBREG32_API BOOL WINAPI SetPollingState(int state);
/* Ordinal 7. TRUE when the only registered application has this command line. */
KVBREG32_API BOOL WINAPI IsAppAlone(LPCSTR commandLine);
/* Ordinal 8. The polling switch, 0 or 1. Caller-cleans; takes no arguments. */
KVBREG32_API DWORD __cdecl CheckPollingState(void);
/* Ordinal 9. A button press for the application of this name (letter case aside): its
 * window is posted "ScannerButton", or, without one, its command line is started; one
 * whose program is missing or unusable is unregistered. Always TRUE. When the lock is
 * not to be had within 2 s, the press still goes where the file says, but nothing is
 * stored: not the last launched command line, not the pending launch, and a program
 * that is gone stays registered; the press log's entry says so ("kvbreg log"). */
KVBREG32_API BOOL WINAPI LaunchApplication(LPCSTR appName);
/* Ordinal 10. The same for the application of this command line. Always TRUE. */
KVBREG32_API BOOL WINAPI LaunchExe(LPCSTR commandLine);
/* Ordinal 11. Moves the machine to the still-image event service; a rundll32 entry
 * point ("rundll32 kvbreg32.dll,UpdateButtonSupport"). The arguments are ignored. */
KVBREG32_API void WINAPI UpdateButtonSupport(HWND window, HINSTANCE instance, LPSTR commandLine, int show);

#ifdef __cplusplus
}
#endif

#endif
