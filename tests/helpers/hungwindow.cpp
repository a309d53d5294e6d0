// SPDX-License-Identifier: MIT
// A top-level window whose thread stops answering: it creates its window, says so
// in a file, then sleeps without handling messages.
// usage: hungwindow READYFILE SLEEP_MS
#include <windows.h>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    HWND window = CreateWindowA("STATIC", "hung", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!window)
        return 4;
    HANDLE ready = CreateFileA(argv[1], GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD put = 0;
    WriteFile(ready, "hung\n", 5, &put, nullptr);
    CloseHandle(ready);
    Sleep(std::strtoul(argv[2], nullptr, 10));
    return 0;
}
