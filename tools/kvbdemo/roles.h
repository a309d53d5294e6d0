// SPDX-License-Identifier: MIT
// The other programs of the story, played by copies of the demo in other processes.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

// "kvbdemo listen LOG NAME..."   a top-level window that logs the registered messages it gets
// "kvbdemo scanapp LOG APPNAME"  a scanning application that registers its window and logs presses
// "kvbdemo manager"              the legacy button manager: a window of class "NimbrelClass"
int RunRole(int argc, char** argv);   // -1 when argv names no role

// A running role process and the log it writes.
struct RoleProcess {
    HANDLE process = nullptr;
    std::string log;
    HWND window = nullptr;
};

RoleProcess StartRole(const std::string& exe, const std::string& role, const std::string& args);
// Waits (bounded) until the role's log has a line starting with `prefix`.
bool WaitForLine(const std::string& log, const std::string& prefix, DWORD timeoutMs = 15000);
std::vector<std::string> LogLines(const std::string& log);
void StopRole(RoleProcess& role);
std::string TempFile(const std::string& tag);
