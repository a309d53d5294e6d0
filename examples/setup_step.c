/* SPDX-License-Identifier: MIT */
/* setup_step: what an installer does for a scanning application, as a program of its own.
 *
 * usage: setup_step install PROGRAM SCANS_FILE   at setup, once the program file is in place
 *        setup_step uninstall                    at uninstall, before the program file goes
 *
 * Exit code 0 when done; 1 when the database was full, busy or could not be written (nothing was
 * changed: the installer may try again or tell the user); 2 for a wrong command line.
 *
 * What it shows:
 *   - Setup installs the application without a window (InstallLaunchApp), so that the button
 *     starts it even before it has ever run. The command line is the one scan_app registers
 *     itself with (the program's full path in quotes, then its argument), so that the entry
 *     keeps its form when the application later registers its window.
 *   - Uninstall removes it (UnregisterLaunchApp): only the uninstaller does that, never the
 *     application at its exit.
 *   - Both calls can fail, and say so: InstallLaunchApp returns 0 when nothing was stored,
 *     UnregisterLaunchApp FALSE when the entry could not be removed. The result does not say
 *     why; "kvbreg check" does, and so do the library's trace lines ("kvbreg32: ...", shown
 *     by a debugger).
 */
#include <windows.h>
#include <kvbreg32.h>
#include <stdio.h>
#include <string.h>

/* The name scan_app registers under: the two must agree. */
#define APP_NAME "Example Scan App"

enum { kDone = 0, kFailed = 1, kUsage = 2 };

static int Install(const char* program, const char* scansFile)
{
    char commandLine[2 * MAX_PATH + 8];
    if (snprintf(commandLine, sizeof commandLine, "\"%s\" \"%s\"", program, scansFile) >= (int)sizeof commandLine) {
        fprintf(stderr, "setup_step: the command line is too long\n");
        return kUsage;
    }
    /* The result is the "ScannerButton" message number, which setup has no use for; 0 means
     * the entry was not stored, and the application was not entered into the still-image
     * service either. */
    if (InstallLaunchApp(APP_NAME, commandLine) == 0) {
        fprintf(stderr, "setup_step: \"%s\" could not be installed: the scanner button database is full, busy or "
                        "cannot be written (administrator rights?)\n", APP_NAME);
        return kFailed;
    }
    printf("installed \"%s\": %s\n", APP_NAME, commandLine);
    return kDone;
}

static int Uninstall(void)
{
    /* TRUE also when the name was not registered (a second uninstall succeeds); FALSE when an
     * entry of the name is still there because the database could not be written. The
     * application then stays in the still-image service as well: nothing is half removed. */
    if (!UnregisterLaunchApp(APP_NAME)) {
        fprintf(stderr, "setup_step: \"%s\" could not be removed: the scanner button database is busy or "
                        "cannot be written (administrator rights?)\n", APP_NAME);
        return kFailed;
    }
    printf("removed \"%s\"\n", APP_NAME);
    return kDone;
}

int main(int argc, char** argv)
{
    if (argc == 4 && strcmp(argv[1], "install") == 0)
        return Install(argv[2], argv[3]);
    if (argc == 2 && strcmp(argv[1], "uninstall") == 0)
        return Uninstall();
    fprintf(stderr, "usage: setup_step install PROGRAM SCANS_FILE\n"
                    "       setup_step uninstall\n");
    return kUsage;
}
