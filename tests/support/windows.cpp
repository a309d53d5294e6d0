// SPDX-License-Identifier: MIT
#include "support/windows.h"

namespace kt {

HWND OwnWindow(const char* title)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "KvbTestWindow";
    RegisterClassA(&wc);   // fails harmlessly once the class is there
    return CreateWindowA(wc.lpszClassName, title, WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance,
                         nullptr);
}

HWND DestroyedWindow()
{
    HWND window = OwnWindow("gone");
    DestroyWindow(window);
    return window;
}

} // namespace kt
