// SPDX-License-Identifier: MIT
// What the helper programs share: a log that the test reads while it is being written,
// and a top-level window of a class of their own.
#pragma once
#include <windows.h>
#include <string>

// Opens (or creates) the log for appending, readable by the test meanwhile.
inline HANDLE OpenHelperLog(const char* path)
{
    return CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_ALWAYS, 0, nullptr);
}

// One line, written at once so that a reader never sees half of it.
inline void HelperLog(HANDLE log, const std::string& line)
{
    DWORD put = 0;
    std::string text = line + "\n";
    WriteFile(log, text.data(), static_cast<DWORD>(text.size()), &put, nullptr);
}

inline HWND CreateHelperWindow(const char* className, const char* title, WNDPROC proc)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = className;
    RegisterClassA(&wc);
    return CreateWindowA(className, title, WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, wc.hInstance,
                         nullptr);
}

// The lifetime timer fired, or the window went: ends the message loop. A close from the
// test comes after everything it posted before, since the queue is in order.
inline bool EndOfLifetime(UINT msg)
{
    if (msg != WM_TIMER && msg != WM_DESTROY)
        return false;
    PostQuitMessage(0);
    return true;
}

// Handles messages until the window procedure posts WM_QUIT.
inline void PumpMessages()
{
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0)
        DispatchMessageA(&msg);
}
