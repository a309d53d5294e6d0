/* SPDX-License-Identifier: MIT */
/* A C caller of the installed SDK built the way Microsoft's tools build one: compiled
 * for the Microsoft ABI with SafeSEH-compatible objects, linked by a link.exe-compatible
 * linker against kvbreg32.lib, with no C runtime (its own entry point, kernel32 and
 * user32 only). Built once bound at load time and once with /delayload:kvbreg32.dll
 * (-DDELAY_LOADED), where it brings its own delay-load helper, as delayimp.lib would.
 * It prints a line per failed check; the exit code is the count. */
#include <kvbreg32.h>
#include <windows.h>

#if !defined(EXPECTED_MAJOR) || !defined(EXPECTED_MINOR) || !defined(EXPECTED_PATCH)
#error "compile with -DEXPECTED_MAJOR=.. -DEXPECTED_MINOR=.. -DEXPECTED_PATCH=.."
#endif
#if KVBREG32_VERSION_MAJOR != EXPECTED_MAJOR || KVBREG32_VERSION_MINOR != EXPECTED_MINOR || \
    KVBREG32_VERSION_PATCH != EXPECTED_PATCH
#error "the header's version macros are not the expected version"
#endif

static const char kAppName[] = "Bare Caller";
static const char kCommandLine[] = "C:\\BareCaller\\caller.exe /scan";

static int failures;

static void say(const char *text)
{
    DWORD written;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, (DWORD)lstrlenA(text), &written, NULL);
}

static void check(int ok, const char *what)
{
    if (!ok) {
        say("FAILED: ");
        say(what);
        say("\n");
        ++failures;
    }
}

static void remove_database(void)
{
    static char path[MAX_PATH + 16];
    UINT length = GetWindowsDirectoryA(path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        check(0, "the Windows directory");
        return;
    }
    lstrcatA(path, "\\AUTOLNCH.REG");
    if (!DeleteFileA(path) && GetLastError() != ERROR_FILE_NOT_FOUND)
        check(0, "the database file can be deleted");
}

#ifdef DELAY_LOADED
/* The delay-load descriptor, the same in a PE32 and a PE32+ image (addresses relative to
 * the image base). */
typedef struct {
    DWORD attributes, dllName, module, iat, names, boundIat, unloadIat, timeStamp;
} DelayDescriptor;

extern IMAGE_DOS_HEADER __ImageBase;
#define AT_RVA(type, rva) ((type)((char *)&__ImageBase + (rva)))

static int helper_calls;

/* Binds one delay-loaded import on its first call: loads the DLL once, looks the
 * function up by the name (or ordinal) the image lists, and patches its IAT slot. */
FARPROC WINAPI __delayLoadHelper2(const DelayDescriptor *d, FARPROC *slot)
{
    HMODULE *module = AT_RVA(HMODULE *, d->module);
    const IMAGE_THUNK_DATA *names = AT_RVA(const IMAGE_THUNK_DATA *, d->names);
    DWORD index = (DWORD)(slot - AT_RVA(FARPROC *, d->iat));
    LPCSTR name;
    FARPROC function;

    ++helper_calls;
    if (!*module)
        *module = LoadLibraryA(AT_RVA(LPCSTR, d->dllName));
    if (!*module) {
        say("FAILED: the delay-loaded DLL cannot be loaded\n");
        ExitProcess(100);
    }
    if (IMAGE_SNAP_BY_ORDINAL(names[index].u1.Ordinal))
        name = (LPCSTR)(ULONG_PTR)IMAGE_ORDINAL(names[index].u1.Ordinal);
    else
        name = (LPCSTR)AT_RVA(const IMAGE_IMPORT_BY_NAME *, names[index].u1.AddressOfData)->Name;
    function = GetProcAddress(*module, name);
    if (!function) {
        say("FAILED: a delay-loaded function is missing from the DLL\n");
        ExitProcess(101);
    }
    *slot = function;
    return function;
}
#endif

/* unicode_caller.c, compiled with UNICODE. */
int check_wide_calls(UINT message);

void WINAPI entry(void)
{
    UINT message = RegisterWindowMessageA(KVBREG32_MSG_SCANNER_BUTTON);
#ifdef DELAY_LOADED
    check(GetModuleHandleA("kvbreg32.dll") == NULL, "kvbreg32.dll is not loaded before the first call");
#else
    check(GetModuleHandleA("kvbreg32.dll") != NULL, "kvbreg32.dll is loaded with the program");
#endif
    remove_database();
    check(message != 0, "RegisterWindowMessageA(KVBREG32_MSG_SCANNER_BUTTON) is non-zero");
    check(InstallLaunchApp(kAppName, kCommandLine) == message,
          "InstallLaunchApp returns the ScannerButton message number");
    check(GetModuleHandleA("kvbreg32.dll") != NULL, "kvbreg32.dll is loaded after the first call");
    check(IsAppAlone(kCommandLine) == TRUE, "IsAppAlone is TRUE for the only application");
    check(CheckPollingState() == 1, "CheckPollingState is 1 on a new database");
    check(UnregisterLaunchApp(kAppName) == TRUE, "UnregisterLaunchApp returns TRUE");
    check(IsAppAlone(kCommandLine) == FALSE, "IsAppAlone is FALSE once the application is gone");
    check(check_wide_calls(message) == 0, "the wide-character calls, by their plain names under UNICODE");
    {
        /* A structure of a size no version knows is refused at once. */
        KVBREG32_BUTTON_PRESS press;
        press.cbSize = 0;
        check(GetButtonPress(kAppName, 0, &press) == KVBREG32_PRESS_NONE, "GetButtonPress refuses a size of 0");
    }
#ifdef DELAY_LOADED
    /* At least one binding per function called (InstallLaunchApp, IsAppAlone,
     * CheckPollingState, UnregisterLaunchApp, GetButtonPress, and the three wide-character
     * calls of unicode_caller.c); the compiler may keep a slot's first value for a later
     * call, which then binds once more. */
    check(helper_calls >= 8, "the delay-load helper bound each of the eight functions");
#endif
    remove_database();
    if (failures == 0)
        say("all checks passed\n");
    ExitProcess((UINT)failures);
}
