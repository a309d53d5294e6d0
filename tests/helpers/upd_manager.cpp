// SPDX-License-Identifier: MIT
// A stand-in for the legacy button manager: a top-level window of its class that goes
// a while after it is asked to close, or not at all. It writes "ready" into its log once
// the window exists and "close" for every WM_CLOSE it receives, followed by "asked US"
// and, when the window goes, "gone US": moments by the performance counter, which every
// process shares, in microseconds.
// usage: upd_manager LOGFILE CLOSE_DELAY_MS|ignore LIFETIME_MS [CLASS]
// Exit code 0 when it closed on request, 1 when its lifetime ended first.
#include "helper_window.h"
#include <cstdlib>
#include <cstring>

namespace {

constexpr UINT_PTR kLifetimeTimer = 1, kCloseTimer = 2;
HANDLE g_log = INVALID_HANDLE_VALUE;
bool g_ignoreClose = false;
UINT g_closeDelayMs = 0;
int g_exitCode = 1;

void LogLine(const char* line)
{
    HelperLog(g_log, line);
}

void LogMoment(const char* what)
{
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    HelperLog(g_log, std::string(what) + " " +
                         std::to_string(static_cast<double>(now.QuadPart) * 1e6 / static_cast<double>(frequency.QuadPart)));
}

LRESULT CALLBACK WindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CLOSE:
        LogLine("close");
        LogMoment("asked");
        // The window stays until the delay has passed, as a busy program's would.
        if (!g_ignoreClose)
            SetTimer(window, kCloseTimer, g_closeDelayMs ? g_closeDelayMs : 1, nullptr);
        return 0;
    case WM_TIMER:
        if (wParam == kCloseTimer) {
            g_exitCode = 0;
            LogMoment("gone");
        }
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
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
    g_ignoreClose = std::strcmp(argv[2], "ignore") == 0;
    g_closeDelayMs = static_cast<UINT>(std::strtoul(argv[2], nullptr, 10));

    // The class as a manager of another build may have registered it: letter case differs.
    HWND window = CreateHelperWindow(argc > 4 ? argv[4] : "NimbrelClass", "Button Manager", WindowProc);
    if (!window)
        return 4;
    SetTimer(window, kLifetimeTimer, static_cast<UINT>(std::strtoul(argv[3], nullptr, 10)), nullptr);
    LogLine("ready");

    PumpMessages();
    CloseHandle(g_log);
    return g_exitCode;
}
