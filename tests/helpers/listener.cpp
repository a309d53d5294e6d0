// SPDX-License-Identifier: MIT
// A top-level window that records into a file the registered messages it receives,
// with their wParam, until it is closed or its lifetime ends.
// usage: listener LOGFILE LIFETIME_MS MESSAGE_NAME...
#include "helper_window.h"
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

HANDLE g_log = INVALID_HANDLE_VALUE;
std::vector<std::pair<UINT, std::string>> g_messages;

std::string Hex(UINT_PTR value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%lx", static_cast<unsigned long>(value));
    return text;
}

LRESULT CALLBACK WindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    for (const auto& m : g_messages) {
        if (m.first == msg) {
            HelperLog(g_log, m.second + " " + Hex(wParam));
            return 0;
        }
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
    for (int i = 3; i < argc; ++i)
        g_messages.emplace_back(RegisterWindowMessageA(argv[i]), argv[i]);
    HWND window = CreateHelperWindow("KvbTestListener", "listener", WindowProc);
    if (!window)
        return 4;
    SetTimer(window, 1, static_cast<UINT>(std::strtoul(argv[2], nullptr, 10)), nullptr);
    HelperLog(g_log, "hwnd " + Hex(reinterpret_cast<UINT_PTR>(window)));
    PumpMessages();
    DestroyWindow(window);
    CloseHandle(g_log);
    return 0;
}
