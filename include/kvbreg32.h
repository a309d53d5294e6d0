/* SPDX-License-Identifier: MIT */
/**
 * @mainpage kvbreg32
 *
 * `kvbreg32.dll` keeps the list of applications to start, or tell, when the user presses a
 * document scanner's front-panel button. Setup programs install and remove applications
 * (InstallLaunchApp(), UnregisterLaunchApp()), scanning applications register their window
 * while they run (RegisterLaunchApp(), PushLaunchPending()), the program that handles the
 * button has the DLL tell or start the chosen application (LaunchApplication(),
 * LaunchExe()), and an update step moves a machine to the operating system's still-image
 * event service (UpdateButtonSupport()). Everything is declared in kvbreg32.h, which is
 * this reference's one source.
 *
 * - @ref press_rule "How an application learns of a press", in each era
 * - @ref call_rules "What every call has in common": strings, the database, the bounds,
 *   what blocks, threads, GetLastError
 * - kvbreg32.h: every export, its result on every path
 */

/**
 * @file kvbreg32.h
 * @brief The declarations of kvbreg32.dll for C and C++: its exports (the ten ANSI calls,
 * the wide-character forms of those that take text, and the calls of a press's button), the
 * names of its window messages, of its launch event and of the still-image button events.
 *
 * Link with an import library of the SDK (`lib/libkvbreg32.dll.a` for MinGW,
 * `lib/kvbreg32.lib` for Microsoft's linker; `lib/x64/` for 64-bit programs), or load the
 * DLL and look the functions up by their undecorated names or their ordinals.
 *
 * <b>Ordinals.</b> Each export keeps its ordinal in every release; there is no ordinal 1.
 * | Ordinal | Export | Ordinal | Export |
 * |---|---|---|---|
 * | 2 | InstallLaunchApp() | 12 | InstallLaunchAppW() |
 * | 3 | RegisterLaunchApp() | 13 | RegisterLaunchAppW() |
 * | 4 | UnregisterLaunchApp() | 14 | UnregisterLaunchAppW() |
 * | 5 | PushLaunchPending() | 15 | PushLaunchPendingW() |
 * | 6 | SetPollingState() | 16 | IsAppAloneW() |
 * | 7 | IsAppAlone() | 17 | LaunchApplicationW() |
 * | 8 | CheckPollingState() | 18 | LaunchExeW() |
 * | 9 | LaunchApplication() | 19 | LaunchApplicationEx() |
 * | 10 | LaunchExe() | 20 | LaunchApplicationExW() |
 * | 11 | UpdateButtonSupport() | 21 | GetButtonPress() |
 * | | | 22 | GetButtonPressW() |
 *
 * @anchor call_rules
 * <h2>What every call has in common</h2>
 *
 * <b>Strings</b> are ANSI and NUL-terminated; no call changes one. Names, and the command
 * lines a press looks for, are compared without regard to the letter case of a to z. A
 * record keeps at most 79 characters of a name and 255 of a command line.
 *
 * <b>Text outside the ANSI code page.</b> The database holds ANSI text, in the code page
 * of the machine (`GetACP()`), and so does every record a press reads; a character the code
 * page lacks is never stored as a question mark. The wide-character calls (InstallLaunchAppW()
 * and the others ending in W; with `UNICODE` defined the plain names stand for them, as in
 * Windows' headers) convert each argument to the ANSI code page by one rule:
 * - A name, and the arguments of a command line, convert exactly (every character, and
 *   back to the same one) or the call is refused.
 * - A command line's program path that does not convert exactly is stored by its short
 *   (8.3) form, which `GetShortPathNameW` gives when the volume keeps short names (NTFS
 *   by default on the system volume, FAT always, Wine always): Wine gives
 *   `C:\____~WG5\PAPE~B3C.EXE` for `paperhawk.exe` in a folder of four Japanese letters
 *   on a Western machine; `WinExec` starts it as it would the long one. The
 *   program must be there when the call is made. With no short form that converts, the
 *   call is refused.
 * - A command line of more than 32,767 characters, which no program is started with, is
 *   refused.
 * - A refused call returns its failure result (0, FALSE; TRUE with nothing pressed for the
 *   two press calls), stores nothing and leaves one trace line that says which argument.
 *
 * The ANSI calls InstallLaunchApp() and RegisterLaunchApp() refuse (0, one trace line) a
 * command line whose program path holds a `?`: no file name holds one, so it is a character
 * another conversion replaced, and a press would unregister the application. Pass the
 * short form, or call the W form with the path as it is. `kvbreg check` reports a stored
 * path holding `?` that names no file.
 *
 * <b>The default application</b> is an index in the database's settings (`kvbreg list`
 * shows it): the record a button manager presses for when the user chose none. The DLL keeps
 * it pointing at a record (the first, or the maker's own scanning application once that is
 * installed) and never chooses a record by it: LaunchApplication() and LaunchExe() press for
 * what they are given. An application has nothing to do with it.
 *
 * <b>The database</b> is the file `AUTOLNCH.REG` in the Windows directory, shared by every
 * process of either bitness and created by the first call that finds it missing. "Cannot
 * be written" below means: the file is read-only, a directory or a link stands in its place,
 * it cannot be opened or created, another program holds it
 * without sharing for longer than the call's bound, or its lock (a machine-wide mutex) is
 * not to be had within that bound. A call that changes the file writes only while it holds
 * the lock; one that cannot have it stores nothing and returns its failure result.
 *
 * <b>Bounds.</b> Each call's bound covers the wait for the lock and every retry of an open
 * that another program's sharing refuses, together:
 * | Calls | Bound | Without the lock in time |
 * |---|---|---|
 * | InstallLaunchApp(), UnregisterLaunchApp(), UpdateButtonSupport() (its file work) | 10 s | 0; FALSE; the update enters no application |
 * | RegisterLaunchApp(), SetPollingState(), PushLaunchPending() | 5 s | 0; FALSE, nothing sent; 0 |
 * | LaunchApplication(), LaunchExe(), LaunchApplicationEx() | 2 s | TRUE: the press still goes where the file says, but stores nothing |
 * | IsAppAlone(), CheckPollingState() | 2 s | (they take no lock; a missing file is created under it) |
 *
 * <b>What may block, and for how long.</b> Beyond its bound, a call blocks only for what
 * it hands to the system after letting go of the lock:
 * - InstallLaunchApp(), RegisterLaunchApp(), UnregisterLaunchApp(): in the still-image era,
 *   one call of the still-image service (COM on the calling thread), whose time is the
 *   service's. RegisterLaunchApp() also posts "NewRegistry" to every top-level window,
 *   which does not wait for them.
 * - SetPollingState(): before the still-image era it sends "NimbrelButtonPoll" to every
 *   top-level window and waits for each to handle it (up to 2 s each; a hung window is
 *   skipped), then 1 s more for the legacy button manager to act.
 * - LaunchApplication(), LaunchExe(): a start through `WinExec`, which returns once the
 *   started program waits for its first message or the system's time-out passes (30 s
 *   under Wine); the removal of a program that is gone (within what is left of the 2 s,
 *   then the service's call); the wait for a copy of the application that an earlier press
 *   is starting, 5 s at most; and the press log's lock, 1 s at most (twice for a start).
 *   LaunchApplicationEx() as LaunchApplication().
 * - GetButtonPress(): up to 3 s, waiting for the press's log entry.
 * - UpdateButtonSupport(): the service once for the whole list, up to 10 s waiting for the
 *   legacy manager's windows to close, and the Start menu sweep.
 * - IsAppAlone(), CheckPollingState() and PushLaunchPending() (when it is not the command
 *   line last launched) only read: within their bound.
 *
 * <b>Threads.</b> Every export may be called from any thread, and from several threads
 * and processes at once: each change is made whole under the machine-wide lock, and what
 * the DLL keeps per process (the file's path, the lock's handle, the message numbers, the
 * still-image library once loaded) is set up safely by whichever thread comes first. Call
 * RegisterLaunchApp() from the thread that owns the window, so that the messages it posts
 * are in that thread's queue when it returns (see @ref press_rule "the press rule"). Call nothing from
 * `DllMain`: the calls take locks, start programs and load libraries. The calls that use
 * the still-image service initialise COM on the calling thread for the length of the call
 * (`CoInitialize`); a thread already in another apartment keeps it and is served as it is.
 *
 * <b>GetLastError.</b> No export sets the thread's last-error value on purpose: after a 0,
 * a FALSE or any other result it holds whatever the DLL's last system call left, which need
 * not be the reason, so do not read it. The reason is told elsewhere: every failed system
 * call leaves one trace line "kvbreg32: ..." with its error number (`OutputDebugStringA`:
 * a debugger or DebugView on Windows, `WINEDEBUG=+debugstr` under Wine); `kvbreg check`
 * tells what is wrong with the database, and `kvbreg log` what became of each press.
 *
 * @anchor press_rule
 * <h2>How an application learns of a press</h2>
 *
 * The eras. Before the still-image era (Windows 95 and NT 4.0) the maker's legacy button
 * manager handles the button and calls LaunchApplication() (or LaunchExe()). In the
 * still-image era (Windows 98, 2000 and every later version, so wherever the 64-bit DLL
 * runs) the system's still-image service handles it: every registration enters the
 * application into the service's launch list, and a press runs `kvbenrol.exe` from the
 * application's folder, which calls LaunchApplication() with the application's name.
 *
 * In both eras a press reaches the application in one of two ways:
 * - Running, with its registered window alive: LaunchApplication() posts
 *   "ScannerButton" (wParam 0, lParam 0) to that window.
 * - Not running: its command line is started. The new instance learns of the press from
 *   PushLaunchPending(), which answers 1 once for it; the first RegisterLaunchApp() after
 *   the start (of whichever application) also posts "ScannerButton" for it.
 *
 * In the still-image era every RegisterLaunchApp() that reaches the service also posts
 * "ScannerButton" to the registering window, whether or not there was a press: the
 * registration's own message, which carries the same numbers as a press's.
 *
 * The rule, the same in both eras:
 * 1. At every start, once the main window exists, call RegisterLaunchApp() on the thread
 *    that owns the window, with the command line the application wants to be started with:
 *    the one its setup program installed, its own path in quotes and the arguments a press
 *    needs. Not `GetCommandLineA()`: that is what this start was given (started by hand with
 *    `/quit 1`, the next press would start `/quit 1`).
 * 2. As soon as it returns, remove every "ScannerButton" already queued for the window:
 *    the registration posted them (its own message, and the start's hand-over), and none
 *    is a press by itself. Do the same after any later RegisterLaunchApp().
 * 3. Then call PushLaunchPending() with the same command line: 1 means a press started this
 *    instance; handle that press once.
 * 4. From then on, each "ScannerButton" the window receives is one press.
 * 5. At exit, do nothing: the record stays, with a window that is gone, and the next press
 *    starts the command line. Do not call UnregisterLaunchApp() at exit: it takes the
 *    application out of the database and the launch list, and the button can no longer
 *    start it. Only the uninstaller unregisters.
 *
 * @code
 * static UINT scannerButton;
 * static char commandLine[MAX_PATH + 2];           // "C:\Apps\Scan Desk\scan.exe"
 *
 * void OnMainWindowCreated(HWND hwnd)              // at every start
 * {
 *     MSG msg;
 *     DWORD n = GetModuleFileNameA(NULL, commandLine + 1, MAX_PATH);
 *     if (n == 0 || n >= MAX_PATH)
 *         return;
 *     commandLine[0] = '"';
 *     lstrcatA(commandLine, "\"");
 *     scannerButton = RegisterLaunchApp(hwnd, "Scan Desk", commandLine, 0);
 *     if (!scannerButton)
 *         return;                                  // not registered: see kvbreg check
 *     while (PeekMessageA(&msg, hwnd, scannerButton, scannerButton, PM_REMOVE))
 *         ;                                        // the registration's own, not presses
 *     if (PushLaunchPending(commandLine))
 *         StartScan();                             // the press that started this instance
 * }
 *
 * // in the window procedure: each one is a press
 * if (scannerButton && msg == scannerButton)
 *     StartScan();
 * @endcode
 *
 * <b>Which button.</b> On each press it handles (step 3's and each of step 4's), an
 * application may call GetButtonPress() with the number of the last press it handled (0 at
 * first) and act on the press's event (@ref button_events); KVBREG32_PRESS_NONE or
 * KVBREG32_PRESS_NO_BUTTON mean "button not known": handle the press as before.
 *
 * <b>Presses while the application starts.</b> A press that finds a copy of the
 * application starting (a press started it less than 5 s ago and it has not yet taken that
 * press with PushLaunchPending()) starts no second copy: it waits for the copy to take its
 * press and is then posted to the copy's window as one more "ScannerButton", after the
 * registration's own, so the rule above counts it. A copy that has not taken its press
 * within 5 s is treated as none: the press tells the registered window, or starts the
 * command line.
 *
 * A press made while RegisterLaunchApp() runs cannot be told from the registration's own
 * message and is removed with it; the user presses again. PushLaunchPending() also answers
 * 1 after a start that failed (the pending launch stays until it is taken), so the next
 * start of that command line counts as the press; the press log says which presses failed.
 */
#ifndef KVBREG32_H
#define KVBREG32_H

#include <windows.h>
#include "kvbreg32_version.h"

#ifdef __cplusplus
extern "C" {
#endif

/**
 * @brief Name of the window message a press brings: posted to the window of the
 * application the press is for (see @ref press_rule "the press rule").
 *
 * Get its number with `RegisterWindowMessageA(KVBREG32_MSG_SCANNER_BUTTON)`, or take the
 * result of InstallLaunchApp() or RegisterLaunchApp(), which is that number. wParam 0,
 * lParam 0. Also posted by RegisterLaunchApp() for the start a press made, and, in the
 * still-image era, at every registration that reaches the service.
 */
#define KVBREG32_MSG_SCANNER_BUTTON "ScannerButton"
/**
 * @brief Name of the window message posted to every top-level window when an application
 * registers a window.
 *
 * wParam is that window's handle in its 32 significant bits, from a 32-bit or a 64-bit
 * sender. A 64-bit receiver gets them zero-extended and turns them back into the window as
 * Windows converts handles between the bitnesses, by sign extension:
 * `HWND registered = (HWND)LongToHandle((LONG)wParam);`
 *
 * It is for button managers, to refresh what they show. An application may leave it to
 * `DefWindowProc`: it is never a press.
 */
#define KVBREG32_MSG_NEW_REGISTRY "NewRegistry"
/**
 * @brief Name of the window message SetPollingState() sends to every top-level window
 * before the still-image era; wParam is the new state, 0 or 1.
 */
#define KVBREG32_MSG_BUTTON_POLL "NimbrelButtonPoll"
/**
 * @brief Name of the manual-reset event that hands a press's start to the started
 * application; LaunchApplication() sets it and RegisterLaunchApp() takes it. Applications
 * need not touch it.
 */
#define KVBREG32_LAUNCH_EVENT "kvbwatchAppLaunched"

/**
 * @brief Imports each function from the DLL (`__declspec(dllimport)`); empty inside the
 * DLL's own build.
 */
#ifdef KVBREG32_BUILD
#define KVBREG32_API
#else
#define KVBREG32_API __declspec(dllimport)
#endif

/**
 * @brief Installs an application without a window, as a setup program does. Ordinal 2.
 *
 * A name already there (letter case aside) takes the new command line, and no window;
 * otherwise a record is appended. In the still-image era the application is then entered
 * into the service's launch list as `DIR\kvbenrol.exe NAME#`, DIR being the folder of the
 * command line's program (quoted when the program's path is); a name of 260 characters or
 * more, or one whose launch-list command line would not fit 259, is not entered, and what
 * the service answers is not looked at.
 *
 * May block for 10 s (the lock, see @ref call_rules "what every call has in common") and then the service's call.
 * GetLastError means nothing after it.
 *
 * @requirements_ansi
 *
 * @param appName the application's name; at most its first 79 characters are stored.
 * @param commandLine what a press starts; at most its first 255 characters are stored.
 * @return The message number of "ScannerButton" when the record was stored. 0 when nothing
 *         was stored: a null string, a new name while the database already holds 65,535
 *         records, or a database that cannot be written (within 10 s); then nothing is
 *         entered into the still-image service either.
 */
KVBREG32_API UINT WINAPI InstallLaunchApp(LPCSTR appName, LPCSTR commandLine);
/**
 * @brief Registers a running application's window. Ordinal 3. Call it at every start, on
 * the thread that owns the window, and follow @ref press_rule "the press rule".
 *
 * The record of the name (letter case aside) takes the command line and the window, or
 * one is appended. Then every top-level window is posted "NewRegistry"; when a press
 * started an application and this is the first registration since, the window is posted
 * "ScannerButton" for it; and in the still-image era the application is entered into the
 * service's launch list, and once the service was reached, whatever it answered, the
 * window is posted "ScannerButton" again: the registration's own message.
 *
 * May block for 5 s and then the service's call. GetLastError means nothing after it.
 *
 * @requirements_ansi
 *
 * @param window the application's main window; it receives "ScannerButton".
 * @param appName the application's name; at most its first 79 characters are stored.
 * @param commandLine what a press starts when the window is gone; at most its first 255
 *        characters are stored. Pass the same string to PushLaunchPending().
 * @param unused ignored; pass 0.
 * @return The message number of "ScannerButton" when the record was stored. 0 for a null
 *         or destroyed window, a null string, a new name while the database holds 65,535
 *         records, or a database that cannot be written (within 5 s); with 0 nothing is
 *         stored, announced, entered or posted, and no press is taken.
 */
KVBREG32_API UINT WINAPI RegisterLaunchApp(HWND window, LPCSTR appName, LPCSTR commandLine, DWORD unused);
/**
 * @brief Removes an application: every record of the name (letter case aside), then its
 * still-image entry. Ordinal 4. For uninstallers: an application that calls it at exit can
 * no longer be started by the button.
 *
 * May block for 10 s and then the service's call. GetLastError means nothing after it.
 *
 * @requirements_ansi
 *
 * @param appName the name it was installed or registered under.
 * @return TRUE when no record of the name is left, also when there was none. FALSE for a
 *         null name, or when a record of the name is still in a database that cannot be
 *         written or read (within 10 s); then the still-image entry stays too.
 */
KVBREG32_API BOOL WINAPI UnregisterLaunchApp(LPCSTR appName);
/**
 * @brief Takes the pending launch: did a press start this command line? Ordinal 5.
 *
 * A press that finds the application's window gone starts its command line and marks the
 * start pending; the first call with that command line (letter case of a to z aside)
 * answers 1 and clears the mark. See @ref press_rule "the press rule".
 *
 * Looks at the file without the lock first, and takes the lock only when the command line
 * is the one last launched; 5 s in all. GetLastError means nothing after it.
 *
 * @requirements_ansi
 *
 * @param commandLine the command line the application registered (its record's, which a
 *        press started).
 * @return 1 once after a press started this command line, and the launch is taken. 0 for a
 *         null or over-long (more than 259 characters) string, another command line, a
 *         launch already taken or never made, or a database that cannot be written (within
 *         5 s): then the launch stays pending for a later call.
 */
KVBREG32_API DWORD WINAPI PushLaunchPending(LPCSTR commandLine);
/**
 * @brief Switches button polling for the legacy button manager. Ordinal 6.
 *
 * The state is stored, and before the still-image era it is then sent to every top-level
 * window as "NimbrelButtonPoll" (wParam the state), after which the call waits 1 s. In the
 * still-image era it is only stored. Two callers store and send in the same order.
 *
 * May block for 5 s; before the still-image era also for the broadcast, up to 2 s per
 * top-level window that does not answer, and 1 s. GetLastError means nothing after it.
 *
 * @requirements_ansi
 *
 * @param state 0 off; any positive value on (stored as 1).
 * @return TRUE when stored. FALSE for a negative state (nothing done), and when the
 *         database cannot be written or its polling lock not had within 5 s (nothing
 *         stored, nothing sent).
 */
KVBREG32_API BOOL WINAPI SetPollingState(int state);
/**
 * @brief Is this application the only one registered? Ordinal 7.
 *
 * Reads the file without the lock, within 2 s. GetLastError means nothing after it.
 *
 * @requirements_ansi
 *
 * @param commandLine the command line to look for, compared exactly (letter case matters).
 * @return TRUE when the database holds exactly one record and its command line is this
 *         one. FALSE otherwise: no records at all (also a new or missing database, which is
 *         created), two or more, another command line, a null string, or a file that cannot
 *         be read.
 */
KVBREG32_API BOOL WINAPI IsAppAlone(LPCSTR commandLine);
/**
 * @brief The polling switch. Ordinal 8. Caller-cleans (`__cdecl`), the one export that is
 * not `WINAPI`; it takes no arguments.
 *
 * Reads the file without the lock, within 2 s. GetLastError means nothing after it.
 *
 * @requirements_ansi
 *
 * @return 1 on (also in a new database, and a missing one is created), 0 off; 0 also when
 *         the file cannot be read.
 */
KVBREG32_API DWORD __cdecl CheckPollingState(void);
/**
 * @brief A button press for the application of this name (letter case aside). Ordinal 9.
 *
 * The first record of the name is the one pressed for. Its window, when still a window, is
 * posted "ScannerButton". Without one, its command line is recorded as the last launched,
 * marked pending (see PushLaunchPending()) and started with `WinExec`; a start that fails
 * for lack of resources (`WinExec` 0, 8 or 10) leaves it registered, any other failure (the
 * program or its path missing, not a program) unregisters it. When the lock is not to be
 * had within 2 s, or the file can be read but not written, the press still goes where the
 * file says, but nothing is stored: no last launched command line, no pending launch, and a
 * program that is gone stays registered. A file that cannot be read at all: nothing
 * happens.
 *
 * The result says nothing of the press. Every call leaves one entry in the press log,
 * `AUTOLNCH.LOG` beside the database, after its work: the record found, the window told or
 * the start's `WinExec` result, whether it was unregistered, and whether the database was
 * busy (`kvbreg log` shows it). A log that cannot be written changes nothing of the press.
 *
 * A press that finds a copy of the application that an earlier press started still
 * starting (see @ref press_rule) waits for that copy, up to 5 s, instead of starting
 * another, and is then posted to the copy's window; its log entry says it waited.
 *
 * May block for 2 s, the start (`WinExec` waits for the started program to take its first
 * message, up to the system's time-out), the removal of a program that is gone, the wait
 * for a starting copy (5 s), and 1 s for the press log's lock, twice for a start (its entry
 * is written before the start, whole, and completed after). GetLastError means nothing
 * after it.
 *
 * @requirements_ansi
 *
 * @param appName the application's name; null, or 260 characters or more, matches nothing.
 * @return TRUE, always: also when nothing matched, nothing could be read, or the start
 *         failed.
 */
KVBREG32_API BOOL WINAPI LaunchApplication(LPCSTR appName);
/**
 * @brief The same press for the application of this command line (letter case of a to z
 * aside); the first match in the file is the one pressed for. Ordinal 10.
 *
 * Everything else as LaunchApplication(): the press log says what became of the press.
 *
 * @requirements_ansi
 *
 * @param commandLine the command line of the application; null, or 260 characters or
 *        more, matches nothing.
 * @return TRUE, always.
 */
KVBREG32_API BOOL WINAPI LaunchExe(LPCSTR commandLine);
/**
 * @brief Moves the machine to the still-image event service; a rundll32 entry point:
 * `rundll32 kvbreg32.dll,UpdateButtonSupport` (the rundll32 of the DLL's bitness). Ordinal
 * 11.
 *
 * Enters every application of the database into the service's launch list (in the
 * still-image era; none when the file cannot be read within 10 s), asks the legacy button
 * manager's windows to close and waits for them up to 10 s, and removes its Run entry, its
 * Start menu shortcuts and the program they lead to. Run it elevated, once, from a setup
 * program. Nothing is reported; GetLastError means nothing after it.
 *
 * @requirements_ansi
 *
 * @param window ignored.
 * @param instance ignored.
 * @param commandLine ignored.
 * @param show ignored.
 * @return Nothing.
 */
KVBREG32_API void WINAPI UpdateButtonSupport(HWND window, HINSTANCE instance, LPSTR commandLine, int show);

/**
 * @brief InstallLaunchApp() for wide-character text. Ordinal 12.
 *
 * The name must convert to the ANSI code page exactly; the command line's program path
 * converts exactly or by its short (8.3) form (the program must be there), its arguments
 * exactly (see @ref call_rules "what every call has in common"). Then as InstallLaunchApp():
 * the record holds the converted text.
 *
 * @requirements_wide
 *
 * @param appName the application's name.
 * @param commandLine what a press starts, typically `"` + the program's path + `"` and its
 *        arguments.
 * @return As InstallLaunchApp(); 0 also when an argument does not convert (nothing stored,
 *         one trace line).
 */
KVBREG32_API UINT WINAPI InstallLaunchAppW(LPCWSTR appName, LPCWSTR commandLine);
/**
 * @brief RegisterLaunchApp() for wide-character text. Ordinal 13.
 *
 * Converts as InstallLaunchAppW() does. Pass `GetCommandLineW()` only when the application
 * was started without arguments of its own: the button starts what is stored.
 *
 * @requirements_wide
 *
 * @param window the application's main window.
 * @param appName the application's name.
 * @param commandLine what a press starts when the window is gone; pass the same string to
 *        PushLaunchPendingW().
 * @param unused ignored; pass 0.
 * @return As RegisterLaunchApp(); 0 also when an argument does not convert (nothing
 *         stored, announced or posted; one trace line).
 */
KVBREG32_API UINT WINAPI RegisterLaunchAppW(HWND window, LPCWSTR appName, LPCWSTR commandLine, DWORD unused);
/**
 * @brief UnregisterLaunchApp() for wide-character text. Ordinal 14.
 *
 * @requirements_wide
 *
 * @param appName the name it was installed or registered under; it must convert to the
 *        ANSI code page exactly (no record holds one that does not).
 * @return As UnregisterLaunchApp(); FALSE also for a name that does not convert (nothing
 *         done, one trace line).
 */
KVBREG32_API BOOL WINAPI UnregisterLaunchAppW(LPCWSTR appName);
/**
 * @brief PushLaunchPending() for wide-character text. Ordinal 15.
 *
 * The command line is converted as the registration converted it (its program path by its
 * short form when it must), so the same string names the same record.
 *
 * @requirements_wide
 *
 * @param commandLine the command line the application registered.
 * @return As PushLaunchPending(); 0 also when it does not convert (one trace line).
 */
KVBREG32_API DWORD WINAPI PushLaunchPendingW(LPCWSTR commandLine);
/**
 * @brief IsAppAlone() for wide-character text. Ordinal 16.
 *
 * @requirements_wide
 *
 * @param commandLine the command line to look for, converted as InstallLaunchAppW()
 *        converts it.
 * @return As IsAppAlone(); FALSE also when it does not convert (one trace line).
 */
KVBREG32_API BOOL WINAPI IsAppAloneW(LPCWSTR commandLine);
/**
 * @brief LaunchApplication() for wide-character text. Ordinal 17.
 *
 * @requirements_wide
 *
 * @param appName the application's name; one that does not convert to the ANSI code page
 *        exactly matches nothing: nothing is pressed for, logged or stored (one trace line).
 * @return TRUE, always.
 */
KVBREG32_API BOOL WINAPI LaunchApplicationW(LPCWSTR appName);
/**
 * @brief LaunchExe() for wide-character text. Ordinal 18.
 *
 * @requirements_wide
 *
 * @param commandLine the command line of the application, converted as InstallLaunchAppW()
 *        converts it; one that does not convert matches nothing (one trace line).
 * @return TRUE, always.
 */
KVBREG32_API BOOL WINAPI LaunchExeW(LPCWSTR commandLine);

/**
 * @anchor button_events
 * @name The still-image events of a scanner's buttons
 * The events the still-image service names a press with (`/StiEvent:`), as
 * KVBREG32_BUTTON_PRESS::szEvent holds them: a GUID in braces. Compare with `lstrcmpiA`
 * (the service may give the hexadecimal digits in either case). A device's own events
 * have GUIDs of their own, which `kvbreg log` shows as they are.
 * @{
 */
/** @brief Scan. */
#define KVBREG32_EVENT_SCAN "{A6C5A715-8C6E-11D2-977A-0000F87A926F}"
/** @brief Scan to print (a copy). */
#define KVBREG32_EVENT_SCAN_TO_PRINT "{B441F425-8C6E-11D2-977A-0000F87A926F}"
/** @brief Scan to fax. */
#define KVBREG32_EVENT_SCAN_TO_FAX "{C00EB793-8C6E-11D2-977A-0000F87A926F}"
/** @brief Scan to text recognition (OCR). */
#define KVBREG32_EVENT_SCAN_TO_OCR "{9D095B89-37D6-4877-AFED-62A297DC6DBE}"
/** @brief Scan to e-mail. */
#define KVBREG32_EVENT_SCAN_TO_EMAIL "{C686DCEE-54F2-419E-9A27-2FC7F2E98F9E}"
/** @brief Scan from film. */
#define KVBREG32_EVENT_SCAN_TO_FILM "{9B2B662C-6185-438C-B68B-E39EE25E71CB}"
/** @} */

/** @brief KVBREG32_BUTTON_PRESS::szDevice holds up to 127 characters and its NUL. */
#define KVBREG32_PRESS_DEVICE_CHARS 128
/** @brief KVBREG32_BUTTON_PRESS::szEvent holds up to 63 characters and its NUL. */
#define KVBREG32_PRESS_EVENT_CHARS 64

/** @brief GetButtonPress(): no press was found within the bound; the structure is unchanged
 * but for its size. Treat the press as "button not known". */
#define KVBREG32_PRESS_NONE 0
/** @brief GetButtonPress(): the press, with the device and the event of its button. */
#define KVBREG32_PRESS_BUTTON 1
/** @brief GetButtonPress(): the press, made without a device and an event (by
 * LaunchApplication() or LaunchExe(), or the service gave none): "button not known". */
#define KVBREG32_PRESS_NO_BUTTON 2

/** @brief KVBREG32_BUTTON_PRESS::dwOutcome: the press was posted to the application's window. */
#define KVBREG32_OUTCOME_TOLD 1
/** @brief KVBREG32_BUTTON_PRESS::dwOutcome: the press started the application. */
#define KVBREG32_OUTCOME_STARTED 2

/** @brief KVBREG32_BUTTON_PRESS::dwFlags: the press came while a copy of the application
 * that an earlier press started was starting; it started no second copy and was posted to
 * that copy's window once the copy had taken its own press (PushLaunchPending()). */
#define KVBREG32_PRESSFLAG_HELD 0x2

/**
 * @brief One press, as GetButtonPress() gives it. Set @c cbSize to `sizeof` the structure
 * before the call: later versions may add members at the end, and a DLL fills only what
 * the size given holds.
 */
typedef struct KVBREG32_BUTTON_PRESS {
    DWORD cbSize;       /**< in: `sizeof(KVBREG32_BUTTON_PRESS)` */
    DWORD dwNumber;     /**< the press's number in the press log: pass it to the next call */
    FILETIME ftTime;    /**< when the press was made, UTC */
    DWORD dwOutcome;    /**< KVBREG32_OUTCOME_TOLD or KVBREG32_OUTCOME_STARTED */
    DWORD dwFlags;      /**< 0, or KVBREG32_PRESSFLAG_HELD */
    CHAR szDevice[KVBREG32_PRESS_DEVICE_CHARS];   /**< the still-image device, or empty */
    CHAR szEvent[KVBREG32_PRESS_EVENT_CHARS];     /**< the event, "{GUID}", or empty (see @ref button_events) */
} KVBREG32_BUTTON_PRESS;

/** @brief The wide-character form of KVBREG32_BUTTON_PRESS, for GetButtonPressW(). */
typedef struct KVBREG32_BUTTON_PRESSW {
    DWORD cbSize;       /**< in: `sizeof(KVBREG32_BUTTON_PRESSW)` */
    DWORD dwNumber;     /**< as KVBREG32_BUTTON_PRESS::dwNumber */
    FILETIME ftTime;    /**< as KVBREG32_BUTTON_PRESS::ftTime */
    DWORD dwOutcome;    /**< as KVBREG32_BUTTON_PRESS::dwOutcome */
    DWORD dwFlags;      /**< as KVBREG32_BUTTON_PRESS::dwFlags */
    WCHAR szDevice[KVBREG32_PRESS_DEVICE_CHARS];  /**< the device, converted from the ANSI code page */
    WCHAR szEvent[KVBREG32_PRESS_EVENT_CHARS];    /**< the event, converted likewise */
} KVBREG32_BUTTON_PRESSW;

/**
 * @brief A button press with the still-image device and event it came from. Ordinal 19.
 *
 * Dispatches exactly as LaunchApplication() does, and writes the device and the event into
 * the press's one press-log entry as it writes it, so that the application that
 * GetButtonPress() asks finds the entry whole. The still-image service's hand-over program
 * `kvbenrol.exe` calls it with what the service gives (`/StiDevice:`, `/StiEvent:`).
 *
 * May block as LaunchApplication() does. GetLastError means nothing after it.
 *
 * @requirements_new
 *
 * @param appName the application's name; null, or 260 characters or more, matches nothing.
 * @param device the still-image device; null or empty for none; its first 127 characters
 *        are kept.
 * @param event the event, "{GUID}" (see @ref button_events); null or empty for none; its
 *        first 63 characters are kept.
 * @return TRUE, always.
 */
KVBREG32_API BOOL WINAPI LaunchApplicationEx(LPCSTR appName, LPCSTR device, LPCSTR event);
/**
 * @brief The wide-character form of LaunchApplicationEx(). Ordinal 20.
 *
 * Each string is converted to the ANSI code page. A name that does not convert exactly (a
 * character the code page lacks) matches nothing, as the W forms of the other calls
 * refuse such a name; a device or an event that does not convert exactly is not kept (the
 * press goes on, and its button is not known).
 *
 * @requirements_wide
 *
 * @param appName the application's name.
 * @param device the still-image device, or null.
 * @param event the event, "{GUID}", or null.
 * @return TRUE, always.
 */
KVBREG32_API BOOL WINAPI LaunchApplicationExW(LPCWSTR appName, LPCWSTR device, LPCWSTR event);
/**
 * @brief The press this application is handling: its number, time, outcome, device and
 * event. Ordinal 21.
 *
 * Call it on each "ScannerButton" the window handles as a press, and when
 * PushLaunchPending() answered 1 (see @ref press_rule). It looks in the press log for the
 * presses for @p appName (letter case aside) that were told to the application or started
 * it, skipping every other application's, and gives the oldest whose number is above
 * @p afterNumber. With @p afterNumber 0 (the application has handled no press yet) it gives
 * the oldest press of this process: one told to a window of this process, or the press
 * that started it (logged by the process that started it). Keep the number it gives and pass it to the next call, so that each
 * press is handled once and in order.
 *
 * <b>The wait.</b> A press's entry is written just after the press is posted or its
 * program started, so the call waits for it, up to 3 s in all (the press log's lock
 * included). Called inside a window procedure, it blocks that window (and every window of
 * its thread) for as long; a press whose entry is already there costs a read of the log.
 *
 * <b>A log started afresh.</b> When the log is replaced (it was damaged, or held the
 * presses of another version), its numbers begin at 1 again. A @p afterNumber that is not
 * below the log's next number is taken as a number of the log before: the oldest press of
 * the new log for @p appName is given.
 *
 * GetLastError means nothing after it.
 *
 * @requirements_new
 *
 * @param appName the application's name, as it registered.
 * @param afterNumber the number of the last press handled, or 0.
 * @param press filled in; its @c cbSize must be at least `sizeof(KVBREG32_BUTTON_PRESS)`.
 * @return KVBREG32_PRESS_BUTTON: the press, with its device and event.
 *         KVBREG32_PRESS_NO_BUTTON: the press, made by LaunchApplication() or LaunchExe()
 *         (no device, no event). KVBREG32_PRESS_NONE: no such press within 3 s (the log
 *         cannot be written or read, or there is no entry), or a null name or structure,
 *         or a size too small; then the structure is not changed. Treat both of the last
 *         two as "button not known": the press itself is still to be handled.
 */
KVBREG32_API DWORD WINAPI GetButtonPress(LPCSTR appName, DWORD afterNumber, KVBREG32_BUTTON_PRESS* press);
/**
 * @brief The wide-character form of GetButtonPress(). Ordinal 22.
 *
 * The name is converted to the ANSI code page; one that does not convert exactly finds no
 * press (KVBREG32_PRESS_NONE at once). The device and the event are given converted from
 * the ANSI code page.
 *
 * @requirements_wide
 *
 * @param appName the application's name, as it registered.
 * @param afterNumber the number of the last press handled, or 0.
 * @param press filled in; its @c cbSize must be at least `sizeof(KVBREG32_BUTTON_PRESSW)`.
 * @return As GetButtonPress().
 */
KVBREG32_API DWORD WINAPI GetButtonPressW(LPCWSTR appName, DWORD afterNumber, KVBREG32_BUTTON_PRESSW* press);

/* With UNICODE defined, the plain names of the calls that take text stand for their wide
   forms, as in Windows' own headers; the ANSI forms keep their names only. */
#if defined(UNICODE) && !defined(KVBREG32_BUILD)
#define InstallLaunchApp InstallLaunchAppW
#define RegisterLaunchApp RegisterLaunchAppW
#define UnregisterLaunchApp UnregisterLaunchAppW
#define PushLaunchPending PushLaunchPendingW
#define IsAppAlone IsAppAloneW
#define LaunchApplication LaunchApplicationW
#define LaunchExe LaunchExeW
#define LaunchApplicationEx LaunchApplicationExW
#define GetButtonPress GetButtonPressW
#define KVBREG32_BUTTON_PRESS KVBREG32_BUTTON_PRESSW
#endif

#ifdef __cplusplus
}
#endif

#endif
