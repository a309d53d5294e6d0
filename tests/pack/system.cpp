// SPDX-License-Identifier: MIT
#include "system.h"
#include "support/system_version.h"
#include <windows.h>

namespace pack {

// Puts two questions in turn: whether the Administrators group counts for this process, then
// whether its token is elevated. If membership cannot be established, or the token cannot be
// opened, the answer is false.
bool RunsElevated()
{
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID administrators = nullptr;
    if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                  &administrators))
        return false;
    // With a null token the check is made for the caller itself. A group the token holds only for
    // denying access does not count, so an administrator's filtered token under UAC ends here with
    // FALSE.
    BOOL member = FALSE;
    if (!CheckTokenMembership(nullptr, administrators, &member))
        member = FALSE;
    FreeSid(administrators);
    if (!member)
        return false;
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    TOKEN_ELEVATION elevation = {};
    DWORD size = 0;
    // A system without elevation (before Vista) refuses the question: membership is enough.
    bool elevated = !GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) ||
                    elevation.TokenIsElevated != 0;
    CloseHandle(token);
    return elevated;
}

bool SixtyFourBitWindows()
{
#ifdef _WIN64
    return true;
#else
    // A 32-bit build has to ask: it runs under WOW64 only on 64-bit Windows. A failed query counts
    // as 32-bit.
    BOOL wow = FALSE;
    return IsWow64Process(GetCurrentProcess(), &wow) && wow;
#endif
}

WindowsVersion SystemVersion()
{
    OSVERSIONINFOEXW info;
    kt::ReportedSystemVersion(info);
    WindowsVersion v;
    // One number to compare by: 4.10 gives 410 (Windows 98) and 5.0 gives 500 (Windows 2000). The
    // family decides which bound applies, since Windows 95 and NT 4.0 both give 400.
    const DWORD n = info.dwMajorVersion * 100 + info.dwMinorVersion;
    v.nineX = info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
    v.stillImage = v.nineX ? n >= 410 : n >= 500;
    v.text = "Windows " + std::to_string(info.dwMajorVersion) + "." + std::to_string(info.dwMinorVersion) + "." +
             std::to_string(info.dwBuildNumber) + (v.nineX ? " (9x)" : "") +
             (SixtyFourBitWindows() ? ", 64-bit" : ", 32-bit");
    // Wine's ntdll exports this function and Windows' own does not, so finding it is enough; it is
    // not called.
    if (GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version"))
        v.text += ", under Wine";
    return v;
}

// The comparison is exact, case included. For an unknown name `version` keeps what it held.
bool VersionByName(const std::string& name, WindowsVersion& version)
{
    struct Named { const char* name; bool nineX; bool stillImage; const char* text; };
    static const Named known[] = {
        {"win95", true, false, "Windows 95"},        {"win98", true, true, "Windows 98"},
        {"winme", true, true, "Windows Me"},         {"nt351", false, false, "Windows NT 3.51"},
        {"nt40", false, false, "Windows NT 4.0"},    {"win2k", false, true, "Windows 2000"},
        {"winxp", false, true, "Windows XP"},        {"winxp64", false, true, "Windows XP x64"},
        {"win2003", false, true, "Windows Server 2003"}, {"vista", false, true, "Windows Vista"},
        {"win2008", false, true, "Windows Server 2008"}, {"win7", false, true, "Windows 7"},
        {"win2008r2", false, true, "Windows Server 2008 R2"}, {"win8", false, true, "Windows 8"},
        {"win81", false, true, "Windows 8.1"},       {"win10", false, true, "Windows 10"},
        {"win11", false, true, "Windows 11"}};
    for (const Named& k : known)
        if (name == k.name) {
            version.nineX = k.nineX;
            version.stillImage = k.stillImage;
            version.text = k.text;
            return true;
        }
    return false;
}

// Quotes one argument so that the usual C runtime parsing gives it back unchanged. An empty
// argument becomes a pair of quotes, or it would vanish from the command line.
std::wstring QuoteArgument(const std::wstring& argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos)
        return argument;
    std::wstring out = L"\"";
    size_t slashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++slashes;
            continue;
        }
        // Backslashes are special only in front of a quote, so they are counted until the next
        // character is known. Two before a quote come out as five, the fifth escaping the quote;
        // two before a letter stay two.
        out.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
        slashes = 0;
        out += c;
    }
    out.append(slashes * 2, L'\\');
    return out + L"\"";
}

RunResult RunInJob(const std::wstring& commandLine, const std::wstring& dir, const std::wstring& log,
                   unsigned timeoutSeconds)
{
    RunResult r;
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    // Opened for appending, so that a log already there is kept and each write lands at its end,
    // whichever process makes it. The handle is inheritable, as the program receives it as stdout
    // and stderr.
    HANDLE out = CreateFileW(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    HANDLE in = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                            nullptr);
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    // Closing the last handle to the job ends its processes too, so they do not outlive this
    // runner if it dies midway.
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (job)
        SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);

    STARTUPINFOW si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = in;
    si.hStdOutput = out;
    si.hStdError = out;
    PROCESS_INFORMATION pi = {};
    // CreateProcessW may write into the command line it is given, so it gets a copy of its own.
    std::wstring line = commandLine;
    const ULONGLONG start = GetTickCount64();
    // Started suspended, so that it is in the job before its first instruction; a child started
    // earlier would be outside the job.
    r.started = CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, dir.c_str(),
                               &si, &pi) != FALSE;
    if (!r.started) {
        r.error = GetLastError();
    } else {
        if (job)
            AssignProcessToJobObject(job, pi.hProcess);
        ResumeThread(pi.hThread);
        DWORD waited = WaitForSingleObject(pi.hProcess, timeoutSeconds * 1000);
        if (waited != WAIT_OBJECT_0) {
            r.timedOut = true;
            if (job)
                TerminateJobObject(job, 0xDEAD);
            // Ends the program itself even when there is no job. A run ended here normally reports
            // 0xDEAD as its exit code, and `timedOut` tells it from a program that returned that
            // value.
            TerminateProcess(pi.hProcess, 0xDEAD);
            WaitForSingleObject(pi.hProcess, 30000);
        }
        GetExitCodeProcess(pi.hProcess, &r.exitCode);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    r.seconds = (GetTickCount64() - start) / 1000.0;
    // Whatever the program left running ends with it, before the machine is put back.
    if (job) {
        TerminateJobObject(job, 0xDEAD);
        // Ending a job does not wait for its processes to be gone, so the count is polled for up
        // to 100 times 50 ms, about five seconds. Until then they could still hold files open or
        // change them.
        for (int i = 0; i < 100; ++i) {
            JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting = {};
            if (!QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting, sizeof accounting,
                                           nullptr) ||
                accounting.ActiveProcesses == 0)
                break;
            Sleep(50);
        }
        CloseHandle(job);
    }
    if (in != INVALID_HANDLE_VALUE)
        CloseHandle(in);
    if (out != INVALID_HANDLE_VALUE)
        CloseHandle(out);
    return r;
}

} // namespace pack
