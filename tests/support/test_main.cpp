// SPDX-License-Identifier: MIT
#include "support/test_main.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <tlhelp32.h>
#include <cstdio>
#include <cstring>

namespace kt {
namespace {
ChildRole* g_roles;

DWORD WINAPI RunTests(LPVOID)
{
    return static_cast<DWORD>(RUN_ALL_TESTS());
}

// The threads of this process besides the calling one; -1 when they cannot be counted.
int OtherThreads()
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return -1;
    int others = 0;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        others += entry.th32OwnerProcessID == GetCurrentProcessId() && entry.th32ThreadID != GetCurrentThreadId();
    CloseHandle(snapshot);
    return others;
}

// Waits (a bounded time) until this thread is the process's only one; the others left.
int OthersStillRunning(DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    int others = OtherThreads();
    while (others != 0 && GetTickCount() - start < timeoutMs) {
        Sleep(10);
        others = OtherThreads();
    }
    return others;
}

} // namespace

ChildRole::ChildRole(const char* n, ChildFn f) : name(n), fn(f), next(g_roles)
{
    g_roles = this;
}

} // namespace kt

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--child") == 0) {
        const char* role = argc >= 3 ? argv[2] : "";
        for (kt::ChildRole* r = kt::g_roles; r; r = r->next)
            if (std::strcmp(r->name, role) == 0)
                return r->fn(argc - 3, argv + 3);
        // A role this program does not have: say so, with the ones it has, rather than
        // leave the caller with an exit code alone.
        std::fprintf(stderr, "%s: no child role \"%s\"; the roles of this program:", argv[0], role);
        for (kt::ChildRole* r = kt::g_roles; r; r = r->next)
            std::fprintf(stderr, " %s", r->name);
        std::fprintf(stderr, "%s\n", kt::g_roles ? "" : " none");
        return 120;
    }
    testing::InitGoogleTest(&argc, argv);
    // The process ends with its main thread alone: under Wine, a thread still starting or
    // running while the process exits can take it down with a segmentation fault after
    // every test has passed. GoogleTest keeps a thread's own data (a SCOPED_TRACE, a
    // failure) with a watcher thread that waits for that thread to end, so the tests run
    // on a thread of their own, whose watcher ends with it; a thread left behind fails
    // the program.
    HANDLE tests = CreateThread(nullptr, 0, kt::RunTests, nullptr, 0, nullptr);
    if (!tests) {
        std::fprintf(stderr, "%s: no thread for the tests (error %lu)\n", argv[0], GetLastError());
        return 1;
    }
    WaitForSingleObject(tests, INFINITE);
    DWORD code = 1;
    GetExitCodeThread(tests, &code);
    CloseHandle(tests);
    const int others = kt::OthersStillRunning(10000);
    if (others < 0) {
        std::fprintf(stderr, "%s: the threads still running at exit could not be counted\n", argv[0]);
        return 1;
    }
    if (others > 0) {
        std::fprintf(stderr, "%s: %d other thread(s) still running 10 s after the tests ended; "
                     "a test must end every thread it starts\n", argv[0], others);
        return 1;
    }
    return static_cast<int>(code);
}
