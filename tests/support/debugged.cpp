// SPDX-License-Identifier: MIT
#include "support/debugged.h"

namespace kt {

// Runs the command line under this thread as its debugger until it exits, for at most
// timeoutMs; a program still running then is ended and reported not exited.
Debugged RunDebugged(std::string commandLine, DWORD timeoutMs)
{
    // Returned as it stands when the program cannot be started: not exited, code 0, no strings.
    Debugged seen;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, DEBUG_ONLY_THIS_PROCESS, nullptr, nullptr,
                        &si, &pi))
        return seen;
    DWORD start = GetTickCount();
    // The unsigned subtraction stays right when the tick count wraps: a start of 0xFFFFFFF0 and a
    // count of 0x10 give 0x20, 32 ms.
    while (!seen.exited && GetTickCount() - start < timeoutMs) {
        DEBUG_EVENT event = {};
        // Waiting in slices of 100 ms brings the loop back to the time limit even when the program
        // sends no events.
        if (!WaitForDebugEvent(&event, 100))
            continue;
        DWORD status = DBG_CONTINUE;
        switch (event.dwDebugEventCode) {
        case OUTPUT_DEBUG_STRING_EVENT: {
            const OUTPUT_DEBUG_STRING_INFO& info = event.u.DebugString;
            std::string text(info.nDebugStringLength, '\0');
            SIZE_T got = 0;
            if (!info.fUnicode &&
                ReadProcessMemory(pi.hProcess, info.lpDebugStringData, &text[0], text.size(), &got)) {
                // Cut to the bytes read, then at the first NUL, since the reported length counts
                // the terminator: "abc" arrives as 4 bytes and is kept as 3.
                text.resize(got);
                text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
                seen.strings.push_back(text);
            }
            break;
        }
        case EXCEPTION_DEBUG_EVENT:
            // The loader's breakpoint is the debugger's; every other exception is the program's.
            if (event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT)
                status = DBG_EXCEPTION_NOT_HANDLED;
            break;
        case CREATE_PROCESS_DEBUG_EVENT:
            // The debugger owns the file handle that comes with this event and with each DLL load;
            // unclosed, it would keep the image file open.
            if (event.u.CreateProcessInfo.hFile)
                CloseHandle(event.u.CreateProcessInfo.hFile);
            break;
        case LOAD_DLL_DEBUG_EVENT:
            if (event.u.LoadDll.hFile)
                CloseHandle(event.u.LoadDll.hFile);
            break;
        case EXIT_PROCESS_DEBUG_EVENT:
            seen.exited = true;
            seen.code = event.u.ExitProcess.dwExitCode;
            break;
        default:
            break;
        }
        // The program stays halted until its event is continued, the exit event included, so no
        // case may leave the loop before this call.
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
    }
    // The forced exit code 1 is not recorded: after a timeout the caller sees exited false and
    // code 0.
    if (!seen.exited)
        TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return seen;
}

bool Saw(const Debugged& run, const std::string& line)
{
    for (const auto& s : run.strings)
        if (s == line)
            return true;
    return false;
}

// The size must exceed both parts together, so they cannot overlap and at least one character lies
// between them: "ab" and "cd" match "ab7cd" but not "abcd".
bool SawLine(const Debugged& run, const std::string& start, const std::string& end)
{
    for (const auto& s : run.strings)
        if (s.size() > start.size() + end.size() && s.compare(0, start.size(), start) == 0 &&
            s.compare(s.size() - end.size(), end.size(), end) == 0)
            return true;
    return false;
}

std::string Lines(const Debugged& run)
{
    std::string all;
    for (const auto& s : run.strings)
        all += s;
    return all;
}

} // namespace kt
