/* kvbreg32.dll: the list of applications to start, or tell, when the user presses
 * a document scanner's front-panel button. Link with the import library the build
 * makes (libkvbreg32.dll.a), or load the DLL and look the functions up by name or
 * ordinal. Strings are ANSI and NUL-terminated; none is changed by a call. */
#ifndef KVBREG32_H
#define KVBREG32_H

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

#ifdef KVBREG32_BUILD
#define KVBREG32_API
#else
#define KVBREG32_API __declspec(dllimport)
#endif

/* Ordinal 2. Installs an application (no window). Returns the message number of
 * "ScannerButton", or 0 when the application was not stored. */
KVBREG32_API UINT WINAPI InstallLaunchApp(LPCSTR appName, LPCSTR commandLine);
/* Ordinal 3. Registers a running application's window; `unused` is ignored.
 * Returns the "ScannerButton" message number, or 0 for a null or dead window. */
KVBREG32_API UINT WINAPI RegisterLaunchApp(HWND window, LPCSTR appName, LPCSTR commandLine, DWORD unused);
/* Ordinal 4. Removes an application by name. TRUE, or FALSE for a null name. */
KVBREG32_API BOOL WINAPI UnregisterLaunchApp(LPCSTR appName);
/* Ordinal 5. 1 once after a launch by button of this command line, else 0. */
KVBREG32_API DWORD WINAPI PushLaunchPending(LPCSTR commandLine);
/* Ordinal 6. Switches button polling (0 off, any positive value on).
 * FALSE for a negative state. */
KVBREG32_API BOOL WINAPI SetPollingState(int state);
/* Ordinal 7. TRUE when the only registered application has this command line. */
KVBREG32_API BOOL WINAPI IsAppAlone(LPCSTR commandLine);
/* Ordinal 8. The polling switch, 0 or 1. Caller-cleans; takes no arguments. */
KVBREG32_API DWORD __cdecl CheckPollingState(void);
/* Ordinal 9. Tells or starts the application of this name. Always TRUE. */
KVBREG32_API BOOL WINAPI LaunchApplication(LPCSTR appName);
/* Ordinal 10. Tells or starts the application of this command line. Always TRUE. */
KVBREG32_API BOOL WINAPI LaunchExe(LPCSTR commandLine);
/* Ordinal 11. Moves the machine to the still-image event service; a rundll32 entry
 * point ("rundll32 kvbreg32.dll,UpdateButtonSupport"). The arguments are ignored. */
KVBREG32_API void WINAPI UpdateButtonSupport(HWND window, HINSTANCE instance, LPSTR commandLine, int show);

#ifdef __cplusplus
}
#endif

#endif
