// SPDX-License-Identifier: MIT
// A scanning application that follows the press rule: it registers its window, drops the
// "ScannerButton" messages the registration posted, takes the press that started it from
// PushLaunchPending, and counts every later "ScannerButton" as a press. In the mode "ask"
// it asks the library for each press it handles (GetButtonPress, or GetButtonPressW in the
// mode "askw") and logs what it got; in the mode "rule" it calls nothing newer than the
// ten exports and logs "scan".
// usage: buttonapp LOGFILE APPNAME rule|ask|askw [LIFETIME_MS [START_MS]]
// START_MS: how long it takes to start, before it makes its window, as a larger application.
// Lines: "ran", "register 1|0", "press RESULT NUMBER OUTCOME FLAGS EVENT DEVICE" (ask; "-"
// for an empty text) or "scan" (rule), "exit".
#include "helper_window.h"
#include "kvbreg32.h"
#include <cstdlib>

namespace {

HANDLE g_log = INVALID_HANDLE_VALUE;
UINT g_scannerButton;
std::string g_mode;
std::string g_name;
DWORD g_last;

std::string Text(const std::string& s)
{
    return s.empty() ? "-" : s;
}

std::string Narrow(const WCHAR* text)
{
    char out[512];
    if (!WideCharToMultiByte(CP_ACP, 0, text, -1, out, sizeof out, nullptr, nullptr))
        return "?";
    return out;
}

void Handle()
{
    if (g_mode == "rule") {
        HelperLog(g_log, "scan");
        return;
    }
    DWORD result = 0, number = 0, outcome = 0, flags = 0;
    std::string event, device;
    if (g_mode == "askw") {
        WCHAR name[128];
        MultiByteToWideChar(CP_ACP, 0, g_name.c_str(), -1, name, 128);
        KVBREG32_BUTTON_PRESSW press = {};
        press.cbSize = sizeof press;
        result = GetButtonPressW(name, g_last, &press);
        number = press.dwNumber, outcome = press.dwOutcome, flags = press.dwFlags;
        event = Narrow(press.szEvent), device = Narrow(press.szDevice);
    } else {
        KVBREG32_BUTTON_PRESS press = {};
        press.cbSize = sizeof press;
        result = GetButtonPress(g_name.c_str(), g_last, &press);
        number = press.dwNumber, outcome = press.dwOutcome, flags = press.dwFlags;
        event = press.szEvent, device = press.szDevice;
    }
    if (result != KVBREG32_PRESS_NONE)
        g_last = number;
    HelperLog(g_log, "press " + std::to_string(result) + " " + std::to_string(number) + " " +
                         std::to_string(outcome) + " " + std::to_string(flags) + " " + Text(event) + " " +
                         Text(device));
}

LRESULT CALLBACK WindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (g_scannerButton && msg == g_scannerButton) {
        Handle();
        return 0;
    }
    if (EndOfLifetime(msg))
        return 0;
    return DefWindowProcA(window, msg, wParam, lParam);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    g_log = OpenHelperLog(argv[1]);
    if (g_log == INVALID_HANDLE_VALUE)
        return 3;
    g_name = argv[2];
    g_mode = argv[3];
    HelperLog(g_log, "ran");
    if (argc > 5)
        Sleep(std::strtoul(argv[5], nullptr, 10));
    HWND window = CreateHelperWindow("KvbTestButtonApp", argv[2], WindowProc);
    if (!window)
        return 4;
    const char* self = GetCommandLineA();
    g_scannerButton = RegisterLaunchApp(window, argv[2], self, 0);
    HelperLog(g_log, "register " + std::to_string(g_scannerButton ? 1 : 0));
    MSG msg;
    while (g_scannerButton && PeekMessageA(&msg, window, g_scannerButton, g_scannerButton, PM_REMOVE))
        ;
    if (PushLaunchPending(self))
        Handle();
    SetTimer(window, 1, argc > 4 ? std::strtoul(argv[4], nullptr, 10) : 3000, nullptr);
    PumpMessages();
    DestroyWindow(window);
    HelperLog(g_log, "exit");
    CloseHandle(g_log);
    return 0;
}
