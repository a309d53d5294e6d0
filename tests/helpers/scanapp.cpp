// SPDX-License-Identifier: MIT
// A scanning application as the launch dispatch starts it: it records that it ran,
// registers its window, asks whether a button press started it, and records every
// "ScannerButton" it receives, until its lifetime ends.
// usage: scanapp LOGFILE APPNAME [LIFETIME_MS]
#include "helper_window.h"
#include "kvbreg32.h"
#include <cstdlib>

namespace {

HANDLE g_log = INVALID_HANDLE_VALUE;
UINT g_scannerButton;

void LogLine(const std::string& line)
{
    HelperLog(g_log, line);
}

LRESULT CALLBACK WindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == g_scannerButton) {
        LogLine("ScannerButton");
        return 0;
    }
    if (EndOfLifetime(msg))
        return 0;
    return DefWindowProcA(window, msg, wParam, lParam);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    g_log = OpenHelperLog(argv[1]);
    if (g_log == INVALID_HANDLE_VALUE)
        return 3;
    LogLine("ran");
    g_scannerButton = RegisterWindowMessageA("ScannerButton");
    HWND window = CreateHelperWindow("KvbTestScanApp", argv[2], WindowProc);
    if (!window)
        return 4;
    // Its own command line, as it was started.
    const char* self = GetCommandLineA();
    UINT registered = RegisterLaunchApp(window, argv[2], self, 0);
    LogLine("register " + std::to_string(registered == g_scannerButton ? 1 : 0));
    LogLine("pending " + std::to_string(PushLaunchPending(self)));
    LogLine("pending " + std::to_string(PushLaunchPending(self)));
    SetTimer(window, 1, argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 1500, nullptr);
    PumpMessages();
    DestroyWindow(window);
    LogLine("exit");
    CloseHandle(g_log);
    return 0;
}
