// SPDX-License-Identifier: MIT
// Windows of the test program itself, for the calls that take one.
#pragma once
#include <windows.h>
#include <cstdint>

namespace kt {

// A top-level window of this process and thread, of a class of the tests' own.
HWND OwnWindow(const char* title);
// The handle of a window that has been destroyed again.
HWND DestroyedWindow();
// A window handle as a record's AppWnd holds it.
inline uint32_t WindowValue(HWND window)
{
    return static_cast<uint32_t>(reinterpret_cast<UINT_PTR>(window));
}

} // namespace kt
