/* SPDX-License-Identifier: MIT */
/* scan_app: a scanning application that the scanner's button starts, or tells while it runs.
 *
 * usage: scan_app SCANS_FILE
 *
 * A real application drives the scanner when the user presses its button; this one appends
 * one line per press to SCANS_FILE instead, "scanned: " and what it would do for the button
 * pressed ("scan to e-mail"), so that one can count its scans, and prints the same line.
 *
 * What it shows:
 *   - It registers its main window at every start (RegisterLaunchApp), with the command line
 *     by which the button is to start it the next time. It never unregisters: at exit its
 *     entry stays, and a press while it is closed starts it again. Removing the entry is the
 *     uninstaller's job (setup_step.c).
 *   - It handles every press exactly once, and never scans without one. A press reaches it in
 *     one of two ways:
 *       running:  "ScannerButton" is posted to its window, once per press;
 *       started:  the press started this process; PushLaunchPending, called with the command
 *                 line the process was started with, answers 1 once.
 *     RegisterLaunchApp itself posts "ScannerButton" to the window before it returns: once
 *     when a press started the process (that press is PushLaunchPending's 1), and, on Windows
 *     with the still-image service (98, 2000 and later), once more at every registration,
 *     pressed or not. So whatever "ScannerButton" is waiting in the window's queue when
 *     RegisterLaunchApp returns is the registration's own and is dropped; the press that
 *     started the process is taken from PushLaunchPending alone, and every "ScannerButton"
 *     after that is a press.
 *   - Which button: for each press it handles it asks GetButtonPress for that press, giving
 *     the number of the last press it handled, and acts on the press's still-image event.
 *     A press without one (made by LaunchApplication, or its log entry not to be had within
 *     the call's 3 s) is a plain scan, as every application of the ten exports does it.
 */
#include <windows.h>
#include <kvbreg32.h>
#include <stdio.h>
#include <string.h>

/* The name the application is known by: setup_step installs and uninstalls the same name. */
#define APP_NAME "Example Scan App"
#define WINDOW_CLASS "ExampleScanAppWindow"

static UINT g_scannerButton;   /* the "ScannerButton" message number; 0 while not registered */
static const char* g_scansFile;
static int g_scans;
static DWORD g_lastPress;   /* the number of the last press handled; 0 before the first */

/* The title says whether the button reaches the application yet, and how often it scanned. */
static void ShowState(HWND window)
{
    char title[128];
    if (g_scannerButton)
        sprintf(title, "%s - %d scans", APP_NAME, g_scans);
    else
        sprintf(title, "%s - %d scans (the button cannot reach it)", APP_NAME, g_scans);
    SetWindowTextA(window, title);
}

/* What the application does for a button, by the event the press carries. */
static const char* ActionFor(DWORD found, const char* event)
{
    static const struct { const char* event; const char* action; } actions[] = {
        {KVBREG32_EVENT_SCAN, "scan"},
        {KVBREG32_EVENT_SCAN_TO_PRINT, "scan to print"},
        {KVBREG32_EVENT_SCAN_TO_FAX, "scan to fax"},
        {KVBREG32_EVENT_SCAN_TO_OCR, "scan to OCR"},
        {KVBREG32_EVENT_SCAN_TO_EMAIL, "scan to e-mail"},
        {KVBREG32_EVENT_SCAN_TO_FILM, "scan from film"},
    };
    size_t i;
    if (found != KVBREG32_PRESS_BUTTON)
        return "scan (button not known)";
    for (i = 0; i < sizeof actions / sizeof actions[0]; ++i)
        if (lstrcmpiA(event, actions[i].event) == 0)
            return actions[i].action;
    return "scan (the device's own button)";
}

static void Scan(HWND window)
{
    KVBREG32_BUTTON_PRESS press;
    DWORD found;
    const char* action;
    char line[96];
    /* Waits for the press's log entry, up to 3 s: the window does not answer meanwhile. */
    memset(&press, 0, sizeof press);
    press.cbSize = sizeof press;
    found = GetButtonPress(APP_NAME, g_lastPress, &press);
    if (found != KVBREG32_PRESS_NONE)
        g_lastPress = press.dwNumber;
    action = ActionFor(found, press.szEvent);
    printf("scanned: %s\n", action);
    fflush(stdout);
    snprintf(line, sizeof line, "scanned: %s\r\n", action);
    HANDLE file = CreateFileA(g_scansFile, FILE_APPEND_DATA, FILE_SHARE_READ, NULL, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    DWORD written = 0;
    if (file == INVALID_HANDLE_VALUE) {
        fprintf(stderr, "scan_app: cannot open %s (error %lu)\n", g_scansFile, GetLastError());
        return;
    }
    WriteFile(file, line, (DWORD)strlen(line), &written, NULL);
    CloseHandle(file);
    ++g_scans;
    ShowState(window);
}

static LRESULT CALLBACK WindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    /* A registered message number is only known at run time, so it cannot be a case label. */
    if (g_scannerButton && msg == g_scannerButton) {
        Scan(window);   /* the user pressed the button for this application */
        return 0;
    }
    if (msg == WM_DESTROY) {
        /* No UnregisterLaunchApp here: the entry must outlive the process, or the button
         * could never start the application again. */
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, msg, wParam, lParam);
}

/* The command line the button is to start the application with: its own program by full
 * path, quoted, and its argument. Registering this rather than the line it was started with
 * keeps a start from a relative path or a shortcut out of the entry. */
static BOOL OwnCommandLine(char* line, size_t size)
{
    char program[MAX_PATH];
    DWORD n = GetModuleFileNameA(NULL, program, sizeof program);
    if (n == 0 || n >= sizeof program)
        return FALSE;
    return snprintf(line, size, "\"%s\" \"%s\"", program, g_scansFile) < (int)size;
}

/* Takes the "ScannerButton" messages that RegisterLaunchApp has just posted to the window out
 * of its queue: none of them is a press of its own (see the top of this file). */
static void DropRegistrationSignals(HWND window)
{
    MSG msg;
    while (PeekMessageA(&msg, window, g_scannerButton, g_scannerButton, PM_REMOVE))
        ;
}

int main(int argc, char** argv)
{
    WNDCLASSA windowClass;
    HWND window;
    MSG msg;
    char commandLine[2 * MAX_PATH + 8];

    if (argc != 2) {
        fprintf(stderr, "usage: scan_app SCANS_FILE\n");
        return 2;
    }
    g_scansFile = argv[1];
    if (!OwnCommandLine(commandLine, sizeof commandLine)) {
        fprintf(stderr, "scan_app: the program's path is too long\n");
        return 2;
    }

    memset(&windowClass, 0, sizeof windowClass);
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = GetModuleHandleA(NULL);
    windowClass.lpszClassName = WINDOW_CLASS;
    windowClass.hCursor = LoadCursor(NULL, IDC_ARROW);
    windowClass.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    if (!RegisterClassA(&windowClass))
        return 3;
    window = CreateWindowA(WINDOW_CLASS, APP_NAME " - starting", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                           400, 120, NULL, NULL, windowClass.hInstance, NULL);
    if (!window)
        return 3;
    ShowWindow(window, SW_SHOWNORMAL);

    /* At every start, once the main window exists. The result is the "ScannerButton" message
     * number; 0 means nothing was stored (the database could not be written or was busy): the
     * button then does not reach this run, and the application goes on without it. */
    g_scannerButton = RegisterLaunchApp(window, APP_NAME, commandLine, 0);
    if (g_scannerButton)
        DropRegistrationSignals(window);
    else
        fprintf(stderr, "scan_app: not registered; the button will not reach this run\n");

    /* Was this process started by a press? Asked with the line it was started with, which is
     * the command line the press ran; the answer is 1 once per such start. It is asked even
     * when the registration failed: the press that started the process is still to be served. */
    if (PushLaunchPending(GetCommandLineA()))
        Scan(window);

    ShowState(window);
    while (GetMessageA(&msg, NULL, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}
