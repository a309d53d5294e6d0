// A scanning application as the launch dispatch starts it: it records that it ran,
// registers its window, asks whether a button press started it, and records every
// "ScannerButton" it receives, until its lifetime ends.
// usage: scanapp LOGFILE APPNAME [LIFETIME_MS]
#include "kvbreg32.h"
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

HANDLE g_log = INVALID_HANDLE_VALUE;
UINT g_scannerButton;

void LogLine(const std::string& line)
{
    DWORD put = 0;
    std::string text = line + "\n";
    WriteFile(g_log, text.data(), static_cast<DWORD>(text.size()), &put, nullptr);
}

LRESULT CALLBACK WindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == g_scannerButton) {
        LogLine("ScannerButton");
        return 0;
    }
    if (msg == WM_TIMER || msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, msg, wParam, lParam);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    g_log = CreateFileA(argv[1], FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_ALWAYS, 0, nullptr);
    if (g_log == INVALID_HANDLE_VALUE)
        return 3;
    LogLine("ran");
    g_scannerButton = RegisterWindowMessageA("ScannerButton");
    WNDCLASSA wc = {};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "KvbTestScanApp";
    RegisterClassA(&wc);
    HWND window = CreateWindowA(wc.lpszClassName, argv[2], WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                nullptr, nullptr, wc.hInstance, nullptr);
    if (!window)
        return 4;
    // Its own command line, as it was started.
    const char* self = GetCommandLineA();
    UINT registered = RegisterLaunchApp(window, argv[2], self, 0);
    LogLine("register " + std::to_string(registered == g_scannerButton ? 1 : 0));
    LogLine("pending " + std::to_string(PushLaunchPending(self)));
    LogLine("pending " + std::to_string(PushLaunchPending(self)));
    SetTimer(window, 1, argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 1500, nullptr);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0)
        DispatchMessageA(&msg);
    DestroyWindow(window);
    LogLine("exit");
    CloseHandle(g_log);
    return 0;
}
