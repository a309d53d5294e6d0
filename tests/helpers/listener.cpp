// A top-level window that records into a file the registered messages it receives,
// with their wParam, until it is closed or its lifetime ends.
// usage: listener LOGFILE LIFETIME_MS MESSAGE_NAME...
#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

HANDLE g_log = INVALID_HANDLE_VALUE;
std::vector<std::pair<UINT, std::string>> g_messages;

void LogLine(const std::string& line)
{
    DWORD put = 0;
    std::string text = line + "\n";
    WriteFile(g_log, text.data(), static_cast<DWORD>(text.size()), &put, nullptr);
}

LRESULT CALLBACK WindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    for (const auto& m : g_messages) {
        if (m.first == msg) {
            char value[16];
            std::snprintf(value, sizeof value, "%lx", static_cast<unsigned long>(wParam));
            LogLine(m.second + " " + value);
            return 0;
        }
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
    g_log = CreateFileA(argv[1], GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (g_log == INVALID_HANDLE_VALUE)
        return 3;
    for (int i = 3; i < argc; ++i)
        g_messages.emplace_back(RegisterWindowMessageA(argv[i]), argv[i]);

    WNDCLASSA wc = {};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "KvbTestListener";
    RegisterClassA(&wc);
    HWND window = CreateWindowA(wc.lpszClassName, "listener", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                nullptr, nullptr, wc.hInstance, nullptr);
    if (!window)
        return 4;
    SetTimer(window, 1, static_cast<UINT>(std::strtoul(argv[2], nullptr, 10)), nullptr);
    char first[32];
    std::snprintf(first, sizeof first, "hwnd %lx", static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(window)));
    LogLine(first);

    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_CLOSE)   // the test's way of saying stop, after what it posted before
            break;
        DispatchMessageA(&msg);
    }
    DestroyWindow(window);
    CloseHandle(g_log);
    return 0;
}
