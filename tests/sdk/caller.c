/* SPDX-License-Identifier: MIT */
/* A C caller of the installed SDK, bound to kvbreg32.dll at load time through one of
 * its import libraries. It prints a line per failed check; the exit code is the count. */
#include <kvbreg32.h>
#include <stdio.h>
#include <string.h>
#include <windows.h>

#ifndef EXPECTED_VERSION
#error "compile with -DEXPECTED_VERSION=\"\\\"MAJOR.MINOR.PATCH\\\"\""
#endif

/* Runs the installed DLL through a registration round trip, then checks its launch event and its
   version resource. Each result goes through one check function that counts failures and carries
   on, so a single run reports as many problems as it can. The database is removed before the
   registration checks, which depend on an empty start, and again at the end. */
static const char kAppName[] = "Sdk Caller";
static const char kCommandLine[] = "C:\\SdkCaller\\caller.exe /scan";

static int failures;

/* unicode_caller.c, compiled with UNICODE. */
int check_wide_calls(UINT message);

static void check(int ok, const char *what)
{
    if (!ok) {
        printf("FAILED: %s\n", what);
        ++failures;
    }
}

/* Start and end with no database, so that this application is the only one. */
static void remove_database(void)
{
    char path[MAX_PATH];
    UINT length = GetWindowsDirectoryA(path, MAX_PATH);
    /* The sizeof counts the terminating null, so the suffix needs 14 bytes: with a MAX_PATH of
       260, a directory of up to 246 characters fits. A directory too long for the buffer is caught
       too, as the call then returns the size it needed. */
    if (length == 0 || length + sizeof "\\AUTOLNCH.REG" > MAX_PATH) {
        check(0, "the Windows directory");
        return;
    }
    strcat(path, "\\AUTOLNCH.REG");
    /* A file that is already absent is the wanted state, not a failure. */
    if (!DeleteFileA(path) && GetLastError() != ERROR_FILE_NOT_FOUND)
        check(0, "the database file can be deleted");
}

static void check_registration(void)
{
    UINT message = RegisterWindowMessageA(KVBREG32_MSG_SCANNER_BUTTON);
    check(message != 0, "RegisterWindowMessageA(KVBREG32_MSG_SCANNER_BUTTON) is non-zero");
    check(InstallLaunchApp(kAppName, kCommandLine) == message,
          "InstallLaunchApp returns the ScannerButton message number");
    check(IsAppAlone(kCommandLine) == TRUE, "IsAppAlone is TRUE for the only application");
    check(CheckPollingState() == 1, "CheckPollingState is 1 on a new database");
    check(UnregisterLaunchApp(kAppName) == TRUE, "UnregisterLaunchApp returns TRUE");
    check(IsAppAlone(kCommandLine) == FALSE, "IsAppAlone is FALSE once the application is gone");
    check(UnregisterLaunchApp(NULL) == FALSE, "UnregisterLaunchApp(NULL) returns FALSE");
    check(check_wide_calls(message) == 0,
          "the wide-character calls, by their plain names under UNICODE, install, find and remove an application");
}

/* A press with its button, told to a window of this program, which then asks for it. */
static void check_button_press(void)
{
    KVBREG32_BUTTON_PRESS press;
    HWND window = CreateWindowA("STATIC", "sdk caller", WS_POPUP, 0, 0, 10, 10, NULL, NULL, NULL, NULL);
    check(window != NULL, "a window to register");
    if (!window)
        return;
    check(RegisterLaunchApp(window, kAppName, kCommandLine, 0) != 0, "RegisterLaunchApp stores the window");
    check(LaunchApplicationEx(kAppName, "sdk scanner", KVBREG32_EVENT_SCAN_TO_EMAIL) == TRUE,
          "LaunchApplicationEx returns TRUE");
    memset(&press, 0, sizeof press);
    press.cbSize = sizeof press;
    check(GetButtonPress(kAppName, 0, &press) == KVBREG32_PRESS_BUTTON, "GetButtonPress gives the press");
    check(press.dwOutcome == KVBREG32_OUTCOME_TOLD && strcmp(press.szEvent, KVBREG32_EVENT_SCAN_TO_EMAIL) == 0 &&
              strcmp(press.szDevice, "sdk scanner") == 0,
          "the press is the one told, with its device and event");
    check(UnregisterLaunchApp(kAppName) == TRUE, "UnregisterLaunchApp returns TRUE");
    DestroyWindow(window);
}

static void check_launch_event(void)
{
    /* Opening never creates the event, so a handle proves that it existed already. */
    HANDLE event = OpenEventA(SYNCHRONIZE, FALSE, KVBREG32_LAUNCH_EVENT);
    check(event != NULL, "the event KVBREG32_LAUNCH_EVENT exists while the DLL is loaded");
    if (event)
        CloseHandle(event);
}

/* The directory part of a module's path, lower-cased, for comparing two modules' folders. */
static int module_dir(HMODULE module, char *dir, DWORD size)
{
    DWORD length = GetModuleFileNameA(module, dir, size);
    char *slash;
    /* A truncated path is reported as a length equal to the buffer size, hence the test for
       equality as well. */
    if (length == 0 || length >= size)
        return 0;
    slash = strrchr(dir, '\\');
    if (!slash)
        return 0;
    *slash = '\0';
    /* Windows paths ignore case, but the caller compares the folders with strcmp. */
    CharLowerA(dir);
    return 1;
}

static const char *version_string(void *info, WORD language, WORD codePage, const char *name)
{
    /* The fixed parts of the key take 25 characters, so a name of up to 38 fits with the null. */
    char key[64];
    void *value = NULL;
    UINT length = 0;
    /* Language 0x0409 with code page 0x04B0 and the name FileVersion gives
       \StringFileInfo\040904b0\FileVersion. */
    sprintf(key, "\\StringFileInfo\\%04x%04x\\%s", language, codePage, name);
    /* A missing value becomes an empty string, so callers can pass the result straight to strcmp
       or strstr. Otherwise the pointer leads into info and is valid only as long as that buffer. */
    if (!VerQueryValueA(info, key, &value, &length) || length == 0)
        return "";
    return (const char *)value;
}

static void check_version(HMODULE dll)
{
    static char info[8192];
    char path[MAX_PATH];
    DWORD handle = 0;
    DWORD size;
    VS_FIXEDFILEINFO *fixed = NULL;
    WORD *translation = NULL;
    UINT length = 0;
    unsigned part[4] = {0, 0, 0, 0};
    int parts;
    const char *copyright;

    if (!GetModuleFileNameA(dll, path, MAX_PATH)) {
        check(0, "the loaded DLL's path");
        return;
    }
    size = GetFileVersionInfoSizeA(path, &handle);
    /* A resource larger than the buffer is reported under the same message as a missing one. */
    if (size == 0 || size > sizeof info || !GetFileVersionInfoA(path, 0, size, info)) {
        check(0, "the DLL has a version resource");
        return;
    }

    /* Parts the string leaves out stay 0: 1.2.3 gives 1, 2, 3, 0, which packs below into
       0x00010002 and 0x00030000. */
    parts = sscanf(EXPECTED_VERSION, "%u.%u.%u.%u", &part[0], &part[1], &part[2], &part[3]);
    check(parts >= 1, "EXPECTED_VERSION is a dotted version");
    /* A failure here does not end the function, because the string checks further down do not use
       the fixed info. */
    if (!VerQueryValueA(info, "\\", (void **)&fixed, &length) || length < sizeof *fixed) {
        check(0, "the version resource has fixed file info");
    } else {
        check(fixed->dwSignature == 0xFEEF04BDu, "the fixed file info's signature");
        check(fixed->dwFileVersionMS == ((part[0] << 16) | part[1]) &&
              fixed->dwFileVersionLS == ((part[2] << 16) | part[3]),
              "the fixed file version is EXPECTED_VERSION");
    }

    /* The strings are stored under a language and code page, so this pair must be read before any
       of them. Just the first pair is used. */
    if (!VerQueryValueA(info, "\\VarFileInfo\\Translation", (void **)&translation, &length) ||
        length < 2 * sizeof(WORD)) {
        check(0, "the version resource names its language");
        return;
    }
    check(strcmp(version_string(info, translation[0], translation[1], "FileVersion"),
                 EXPECTED_VERSION) == 0,
          "FileVersion is EXPECTED_VERSION");
    check(strcmp(version_string(info, translation[0], translation[1], "OriginalFilename"),
                 "kvbreg32.dll") == 0,
          "OriginalFilename is kvbreg32.dll");
    /* The licence travels with the DLL itself, not only with the SDK's LICENSE file. */
    copyright = version_string(info, translation[0], translation[1], "LegalCopyright");
    check(strstr(copyright, "Copyright (c) 2026 the kvbreg32 authors") != NULL && strstr(copyright, "MIT License") != NULL,
          "LegalCopyright names the authors and the MIT License");
}

int main(void)
{
    HMODULE dll = GetModuleHandleA("kvbreg32.dll");
    char exeDir[MAX_PATH];
    char dllDir[MAX_PATH];

    check(dll != NULL, "kvbreg32.dll is loaded with the program");
    if (!dll)
        return 1;
    /* The copy beside the program, the one from the installed SDK. */
    check(module_dir(NULL, exeDir, MAX_PATH) && module_dir(dll, dllDir, MAX_PATH) &&
          strcmp(exeDir, dllDir) == 0,
          "kvbreg32.dll is loaded from the program's folder");

    remove_database();
    check_registration();
    check_button_press();
    check_launch_event();
    check_version(dll);
    remove_database();

    if (failures == 0)
        printf("all SDK checks passed\n");
    return failures;
}
