// The unusual paths leave one line for a debugger (OutputDebugStringA). This test is
// that debugger: it starts kvbreg under its eye and collects the strings its DLL sends,
// as a debugger on Windows shows them (under Wine, +debugstr prints them as well).
#include "support/dbimage.h"
#include "support/files.h"
#include "support/processes.h"
#include "support/same_db.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace kt;

namespace {

struct Debugged {
    bool exited = false;
    DWORD code = 0;
    std::vector<std::string> strings;
};

// Runs the command line under this thread as its debugger until it exits, for at most
// timeoutMs; a program still running then is ended and reported not exited.
Debugged RunDebugged(std::string commandLine, DWORD timeoutMs)
{
    Debugged seen;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, DEBUG_ONLY_THIS_PROCESS, nullptr, nullptr,
                        &si, &pi))
        return seen;
    DWORD start = GetTickCount();
    while (!seen.exited && GetTickCount() - start < timeoutMs) {
        DEBUG_EVENT event = {};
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
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
    }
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

std::string Lines(const Debugged& run)
{
    std::string all;
    for (const auto& s : run.strings)
        all += s;
    return all;
}

TEST(Trace, ARemovalRewrittenInPlaceSaysSo)
{
    WriteDb(MakeDb(PrefsImage{}, {{"Scan Desk", "C:\\scan.exe"}, {"Other", "C:\\other.exe"}}));
    // Held open by a reader that does not share deletion (an earlier version of the
    // library, another program): the replace is refused, the rewrite is not.
    HANDLE holder = CreateFileA(RegDbPath().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    Debugged run = RunDebugged("\"" + HelperPath("kvbreg") + "\" unregister \"Scan Desk\"", 60000);
    CloseHandle(holder);
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.code, 0u);
    // The system refuses to replace a file in use with ERROR_ACCESS_DENIED (Wine does so
    // whatever the reader shares), or with ERROR_SHARING_VIOLATION; the line says which.
    bool said = false;
    for (DWORD error : {ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION})
        said = said || Saw(run, "kvbreg32: the replace of the database keeps being refused (error " +
                                    std::to_string(error) + "); it is rewritten in place\n");
    EXPECT_TRUE(said) << Lines(run);
    PrefsImage after;
    after.firstTimeFlag = 1;   // a record went
    EXPECT_TRUE(SameDb(ReadDb(), MakeDb(after, {{"Other", "C:\\other.exe"}})));
    RemoveDb();
}

} // namespace
