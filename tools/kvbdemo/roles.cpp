// SPDX-License-Identifier: MIT
#include "roles.h"
#include "kvbreg32.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Plays one role per process: RunRole opens the log, makes a window and stays in the message loop
// until that window is destroyed, so a role's call returns only when the role is over.
// RoleWindowProc turns messages into log lines, and the demo learns what happened from that log.
// The other half runs in the parent: StartRole starts such a copy and waits for its "window" line,
// WaitForLine and LogLines read the log while it is being written, and StopRole ends the process.
HANDLE g_log = INVALID_HANDLE_VALUE;
// Message number and the name to log it under. Filled before the window is made, because
// RoleWindowProc looks messages up here.
std::vector<std::pair<UINT, std::string>> g_watched;

void Log(const std::string& line)
{
    DWORD put = 0;
    // Line and newline go out in one write, and LogLines passes on only lines that have their
    // newline, so a reader does not take half a line for a whole one.
    std::string text = line + "\n";
    WriteFile(g_log, text.data(), static_cast<DWORD>(text.size()), &put, nullptr);
}

std::string Hex(UINT_PTR value)
{
    char text[20];
    std::snprintf(text, sizeof text, "%lx", static_cast<unsigned long>(value));
    return text;
}

LRESULT CALLBACK RoleWindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    for (const auto& w : g_watched)
        if (w.first == msg) {
            Log(w.second + " " + Hex(wParam));
            return 0;
        }
    if (msg == WM_CLOSE) {
        Log("closed");
        DestroyWindow(window);
        return 0;
    }
    if (msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, msg, wParam, lParam);
}

HWND MakeWindow(const char* className, const char* title)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = RoleWindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = className;
    RegisterClassA(&wc);
    // No parent makes it a top-level window, the kind that broadcast messages reach; without
    // WS_VISIBLE it stays hidden.
    return CreateWindowA(className, title, WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                         wc.hInstance, nullptr);
}

int Pump()
{
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0)
        DispatchMessageA(&msg);
    CloseHandle(g_log);
    return 0;
}

bool OpenLog(const char* path)
{
    g_log = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_ALWAYS, 0, nullptr);
    return g_log != INVALID_HANDLE_VALUE;
}

} // namespace

int RunRole(int argc, char** argv)
{
    if (argc < 2)
        return -1;
    std::string role = argv[1];
    if (role == "listen" && argc >= 3 && OpenLog(argv[2])) {
        for (int i = 3; i < argc; ++i)
            g_watched.emplace_back(RegisterWindowMessageA(argv[i]), argv[i]);
        HWND window = MakeWindow("KvbDemoListener", "listener");
        Log("window " + Hex(reinterpret_cast<UINT_PTR>(window)));
        return Pump();
    }
    if (role == "scanapp" && argc >= 4 && OpenLog(argv[2])) {
        g_watched.emplace_back(RegisterWindowMessageA("ScannerButton"), "ScannerButton");
        HWND window = MakeWindow("KvbDemoScanApp", argv[3]);
        const char* self = GetCommandLineA();
        UINT message = RegisterLaunchApp(window, argv[3], self, 0);
        Log("window " + Hex(reinterpret_cast<UINT_PTR>(window)));
        Log("registered " + Hex(message));
        // Asked twice to show whether the first answer uses up the mark; answers 1 and 0 are
        // logged as "pending 1 then 0".
        DWORD first = PushLaunchPending(self);
        DWORD second = PushLaunchPending(self);
        Log("pending " + std::to_string(first) + " then " + std::to_string(second));
        return Pump();
    }
    if (role == "manager" && argc >= 3 && OpenLog(argv[2])) {
        HWND window = MakeWindow("NimbrelClass", "legacy button manager");
        Log("window " + Hex(reinterpret_cast<UINT_PTR>(window)));
        return Pump();
    }
    return -1;
}

std::string TempFile(const std::string& tag)
{
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    static int made;
    // The counter keeps names apart within one run (kvbdemo_listen_1.log, then a 2), and the
    // delete removes what an earlier run left under the same name.
    std::string path = std::string(dir) + "kvbdemo_" + tag + "_" + std::to_string(++made) + ".log";
    DeleteFileA(path.c_str());
    return path;
}

std::vector<std::string> LogLines(const std::string& log)
{
    std::vector<std::string> lines;
    // The role still has the file open for writing, so this open has to share writing or it would
    // fail.
    HANDLE h = CreateFileA(log.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return lines;
    char buffer[8192];
    DWORD got = 0;
    std::string text;
    while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got)
        text.append(buffer, got);
    CloseHandle(h);
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    return lines;
}

bool WaitForLine(const std::string& log, const std::string& prefix, DWORD timeoutMs)
{
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 gives 32
    // ms. The log is read once even with a timeout of 0.
    DWORD start = GetTickCount();
    do {
        for (const auto& line : LogLines(log))
            if (line.compare(0, prefix.size(), prefix) == 0)
                return true;
        Sleep(20);
    } while (GetTickCount() - start < timeoutMs);
    return false;
}

RoleProcess StartRole(const std::string& exe, const std::string& role, const std::string& args)
{
    RoleProcess r;
    r.log = TempFile(role);
    std::string line = "\"" + exe + "\" " + role + " \"" + r.log + "\" " + args;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return r;
    CloseHandle(pi.hThread);
    r.process = pi.hProcess;
    if (WaitForLine(r.log, "window ")) {
        for (const auto& l : LogLines(r.log))
            if (l.compare(0, 7, "window ") == 0)
                r.window = reinterpret_cast<HWND>(static_cast<UINT_PTR>(std::strtoul(l.c_str() + 7, nullptr, 16)));
    }
    return r;
}

void StopRole(RoleProcess& role)
{
    if (role.window)
        PostMessageA(role.window, WM_CLOSE, 0, 0);
    if (role.process) {
        // A process still there after ten seconds is ended by force. The handles are then cleared,
        // so a second call does nothing, while `log` stays for reading.
        if (WaitForSingleObject(role.process, 10000) != WAIT_OBJECT_0)
            TerminateProcess(role.process, 1);
        CloseHandle(role.process);
    }
    role.process = nullptr;
    role.window = nullptr;
}
