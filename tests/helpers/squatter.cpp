// SPDX-License-Identifier: MIT
// Another program that holds a name with an event, as one may hold a lock's name by
// mistake or on purpose: it makes the event, says so in a file, and ends when a second
// file appears or after MOST_MS.
// usage: squatter NAME READYFILE STOPFILE MOST_MS
#include <windows.h>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc < 5)
        return 2;
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, argv[1]);
    if (!event || GetLastError() == ERROR_ALREADY_EXISTS)
        return 3;
    HANDLE ready = CreateFileA(argv[2], GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (ready == INVALID_HANDLE_VALUE)
        return 4;
    CloseHandle(ready);
    const DWORD start = GetTickCount(), most = std::strtoul(argv[4], nullptr, 10);
    while (GetFileAttributesA(argv[3]) == INVALID_FILE_ATTRIBUTES && GetTickCount() - start < most)
        Sleep(50);
    CloseHandle(event);
    return 0;
}
