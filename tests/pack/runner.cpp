// SPDX-License-Identifier: MIT
// The test pack's runner: runs the suite's programs of each tree folder beside it (x86,
// x64 ...) as their list (tests.txt) says, each within its bound and with GoogleTest's XML
// output, puts the database, the press log and the still-image launch list back after each
// one, and writes results\summary.txt and results\junit.xml. Exit code 0 when no test
// failed, 1 when one did, 2 when the pack cannot run here.
//
// A list line holds tab-separated fields:
//   gtest    NAME VERSION TIMEOUT DIR PROGRAM ENV ARGS     a GoogleTest program
//   readonly NAME VERSION TIMEOUT DIR PROGRAM FILE ROLE    the program's child roles ROLE_prepare,
//            ROLE_check and ROLE_cleanup, the Windows directory's FILE read-only around the check
//   skip     NAME REASON
// DIR and PROGRAM are relative to the tree's folder; ENV (k=v) and ARGS are "|"-separated,
// with @TREE@ for the tree's folder and @X86@ for the x86 tree's.
#include "machine_state.h"
#include "results.h"
#include "system.h"
#include "text.h"
#include <windows.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace pack;

namespace {

// What the command line asks for. The defaults are no patterns and a results folder inside the
// pack's own; wmain fills both before anything is run.
struct Options {
    std::vector<std::string> only;   // name patterns; empty: every program
    std::wstring results;            // the folder the results go to
};

// Takes the folder from the running executable's own path rather than the current directory, so
// the tree folders are found wherever the runner is started from. The result has no trailing
// backslash, and callers add one.
std::wstring PackDir()
{
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring p(path, n);
    return p.substr(0, p.find_last_of(L'\\'));
}

// True means that the file could be opened, and an empty file gives true with an empty text. When
// it cannot be opened, text is left as it was, so a caller that ignores the result works on with
// what it passed in.
bool ReadText(const std::wstring& path, std::string& text)
{
    // Sharing read, write and delete lets the file be read while another process still has it
    // open.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    text.clear();
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got)
        text.append(buffer, got);
    CloseHandle(h);
    return true;
}

// Replaces the whole file and reports success only when every byte was taken and flushed to the
// disk. That matters for the saved machine state, which has to outlast a run that is stopped.
bool WriteText(const std::wstring& path, const std::string& text)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD put = 0;
    bool ok = text.empty() || (WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &put, nullptr) &&
                               put == text.size());
    // The flush stands first in the expression so that it is tried even after a failed write; a
    // failure of either makes the result false.
    ok = FlushFileBuffers(h) && ok;
    CloseHandle(h);
    return ok;
}

void Say(const std::string& line)
{
    std::fputs((line + "\n").c_str(), stdout);
    // Flushed line by line, since stdout is buffered when it goes to a file or a pipe and the line
    // naming the program now running would otherwise show up late.
    std::fflush(stdout);
}

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    // The search goes on behind the inserted text, so a replacement that itself contains the
    // searched text is not replaced again and the loop ends.
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

// The tree folders beside the runner that hold a list: x86 and x64 first, then the others.
std::vector<std::wstring> Trees(const std::wstring& pack)
{
    std::vector<std::wstring> trees;
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW((pack + L"\\*").c_str(), &found);
    // A folder that cannot be listed gives an empty result, which wmain reports as a pack without
    // trees.
    if (h == INVALID_HANDLE_VALUE)
        return trees;
    do {
        const std::wstring name = found.cFileName;
        // The tests.txt check is what makes a folder a tree; a results folder, for one, is passed
        // over because it holds no list.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != L"." && name != L".." &&
            GetFileAttributesW((pack + L"\\" + name + L"\\tests.txt").c_str()) != INVALID_FILE_ATTRIBUTES)
            trees.push_back(name);
    } while (FindNextFileW(h, &found));
    FindClose(h);
    // Folders found as arm, x64, x86 come out as x86, x64, arm: ranks 0 and 1 go first, and names
    // that share rank 2 are ordered by their text.
    auto rank = [](const std::wstring& t) { return t == L"x86" ? 0 : t == L"x64" ? 1 : 2; };
    std::sort(trees.begin(), trees.end(), [&](const std::wstring& a, const std::wstring& b) {
        return rank(a) != rank(b) ? rank(a) < rank(b) : a < b;
    });
    return trees;
}

// What stays the same for the whole run and is handed to each step. The saved state is taken once,
// before the first program, and each restore goes back to that one state, so changes cannot pile
// up from program to program.
struct Context {
    std::wstring pack;
    std::wstring results;
    WindowsVersion system;
    MachineState saved;
};

// Sets the entry's environment for the programs it starts; the old values back on Undo.
class Environment {
public:
    // Changes the runner's own environment, which a child process inherits by default, so the
    // object has to be alive when the program is started. An empty field changes nothing.
    Environment(const std::string& field, const std::string& treeDir, const std::string& x86Dir)
    {
        if (field.empty())
            return;
        for (std::string item : Split(field, '|')) {
            item = Replace(Replace(item, "@TREE@", treeDir), "@X86@", x86Dir);
            // Split at the first equals sign, so a value may hold further ones: A=b=c sets A to
            // b=c. An item without the sign is ignored.
            size_t eq = item.find('=');
            if (eq == std::string::npos)
                continue;
            const std::wstring name = Wide(item.substr(0, eq));
            wchar_t old[32768];
            DWORD n = GetEnvironmentVariableW(name.c_str(), old, 32768);
            // The old value is noted before the new one is set, together with whether there was
            // one, because the destructor treats the two cases differently.
            saved_.push_back({name, n ? std::wstring(old, n) : L"", n != 0});
            SetEnvironmentVariableW(name.c_str(), Wide(item.substr(eq + 1)).c_str());
        }
    }
    ~Environment()
    {
        for (const Saved& s : saved_)
            SetEnvironmentVariableW(s.name.c_str(), s.had ? s.value.c_str() : nullptr);
    }

private:
    struct Saved {
        std::wstring name, value;
        bool had;
    };
    std::vector<Saved> saved_;
};

bool UnderWine()
{
    // Wine's ntdll.dll exports this function and that of Windows does not. The module is loaded in
    // every process, so its handle can be looked up without loading anything.
    return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
}

// Wine reads WINEDLLOVERRIDES from the environment a process was started with from the
// host, not from the one a Windows program hands its child; so under Wine an entry's
// overrides (dll=n, dll=b, dll=n,b, dll=) are set for its program's file name in the
// prefix's per-program settings for the run, as winecfg would. Windows has no such
// overrides; a test that needs one says so there itself.
class DllOverrides {
public:
    // Collects all overrides first and then writes them under one key named after the program's
    // file name. On Windows, or without a WINEDLLOVERRIDES item, set_ stays empty and both the
    // constructor and the destructor leave the registry alone.
    DllOverrides(const std::string& envField, const std::wstring& exe)
    {
        if (!UnderWine() || envField.empty())
            return;
        for (const std::string& item : Split(envField, '|')) {
            // 17 is the length of "WINEDLLOVERRIDES=" with its equals sign, and the same number
            // cuts the value off below.
            if (item.compare(0, 17, "WINEDLLOVERRIDES=") != 0)
                continue;
            key_ = L"Software\\Wine\\AppDefaults\\" + exe.substr(exe.find_last_of(L'\\') + 1) + L"\\DllOverrides";
            // For example, a,b=n,b;c= gives three entries: a and b each get "native,builtin", and
            // c gets an empty text, which is how Wine notes a disabled DLL.
            for (const std::string& one : Split(item.substr(17), ';')) {
                size_t eq = one.find('=');
                if (eq == std::string::npos)
                    continue;
                std::string mode = one.substr(eq + 1), words;
                for (const std::string& m : Split(mode, ','))
                    words += (words.empty() ? "" : ",") + std::string(m == "n" ? "native" : m == "b" ? "builtin" : "");
                for (const std::string& dll : Split(one.substr(0, eq), ','))
                    set_.push_back({Wide(dll), Wide(words)});
            }
        }
        HKEY k = nullptr;
        if (set_.empty() || RegCreateKeyExW(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k,
                                            nullptr) != ERROR_SUCCESS)
            return;
        // The registry wants the size in bytes with the closing null counted, hence the one added
        // before multiplying by the size of a character.
        for (const auto& o : set_)
            RegSetValueExW(k, o.first.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(o.second.c_str()),
                           static_cast<DWORD>((o.second.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(k);
    }
    ~DllOverrides()
    {
        if (set_.empty())
            return;
        // The subkey goes first, because RegDeleteKeyW refuses a key that still has subkeys; the
        // other way round the program's key would stay.
        RegDeleteKeyW(HKEY_CURRENT_USER, key_.c_str());
        // The program's own key too, unless it holds more.
        RegDeleteKeyW(HKEY_CURRENT_USER, key_.substr(0, key_.find_last_of(L'\\')).c_str());
    }

private:
    std::wstring key_;
    std::vector<std::pair<std::wstring, std::wstring>> set_;
};

// Under Wine a program is shown the Windows version it stands for as the suite's prefix
// shows it: the version in the prefix's per-program settings under its file name, set for
// as long as this object lives where it was not set to that already.
class ShownVersions {
public:
    ShownVersions() = default;
    ShownVersions(const ShownVersions&) = delete;
    ShownVersions& operator=(const ShownVersions&) = delete;
    // May be called for many programs on one object. It does nothing outside Wine, for a version
    // name that is not known, or where the system already is of the same family and era. Failures
    // are silent: the program then runs with whatever version Wine shows it.
    void Show(const std::wstring& exeName, const std::string& version, const WindowsVersion& system)
    {
        WindowsVersion stands;
        if (!UnderWine() || !VersionByName(version, stands) ||
            (stands.nineX == system.nineX && stands.stillImage == system.stillImage))
            return;
        const std::wstring key = L"Software\\Wine\\AppDefaults\\" + exeName;
        const std::wstring value = Wide(version);
        HKEY k = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr,
                            &k, nullptr) != ERROR_SUCCESS)
            return;
        wchar_t now[64] = {};
        // One character less than the buffer is offered, so the zeroed last one ends the text even
        // when the stored value has no closing null.
        DWORD size = sizeof now - sizeof(wchar_t), type = 0;
        bool already = RegQueryValueExW(k, L"Version", nullptr, &type, reinterpret_cast<BYTE*>(now), &size) ==
                           ERROR_SUCCESS && type == REG_SZ && value == now;
        // Only keys this object wrote are remembered for the destructor. When wmain's object has
        // already set the same version for a program, the short-lived one in RunGoogleTest or
        // RunReadOnly finds it there, and leaves it in place on its way out.
        if (!already && RegSetValueExW(k, L"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS)
            set_.push_back(key);
        RegCloseKey(k);
    }
    ~ShownVersions()
    {
        for (const std::wstring& key : set_) {
            HKEY k = nullptr;
            if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_SET_VALUE, &k) == ERROR_SUCCESS) {
                RegDeleteValueW(k, L"Version");
                RegCloseKey(k);
            }
            RegDeleteKeyW(HKEY_CURRENT_USER, key.c_str());   // unless it holds more
        }
    }

private:
    std::vector<std::wstring> set_;
};

std::wstring FileName(const std::wstring& path)
{
    // Without a backslash find_last_of gives npos, and adding one wraps it to 0, so a bare file
    // name comes back whole.
    return path.substr(path.find_last_of(L'\\') + 1);
}

// A failed case that stands for the program itself, used where no single test can be blamed. The
// empty suite makes Settle name it "(program)" with no suite and dot before it.
CaseResult ProgramCase(const std::string& what)
{
    CaseResult c;
    c.name = "(program)";
    c.outcome = Outcome::Failed;
    c.message = what;
    return c;
}

std::string ExitText(unsigned long code)
{
    char text[64];
    // Large codes are mostly exception or NTSTATUS values, which people know in hex: an access
    // violation reads 0xC0000005, while 1 stays 1. The border is 65535, the last one written in
    // decimal.
    std::snprintf(text, sizeof text, code > 0xFFFF ? "0x%08lX" : "%lu", code);
    return text;
}

// One role of a program's child roles, within the bound; "" when it ended with 0.
std::string RunRole(const std::wstring& exe, const std::wstring& dir, const std::wstring& log, const std::string& role,
                    unsigned timeout)
{
    // The bound holds for this one role, so a read-only entry with its prepare, check and cleanup
    // can take up to three times its listed timeout.
    RunResult r = RunInJob(QuoteArgument(exe) + L" --child " + Wide(role), dir, log, timeout);
    if (!r.started)
        return role + " could not be started (error " + std::to_string(r.error) + ")";
    if (r.timedOut)
        return role + " ran past its bound of " + std::to_string(timeout) + " s and was ended";
    return r.exitCode == 0 ? "" : role + " ended with " + ExitText(r.exitCode);
}

// Whether the system refuses this process a write to a read-only file (Wine run as root
// does not).
bool ReadOnlyHolds(const std::wstring& path)
{
    // Tries the access instead of looking at the attribute. OPEN_EXISTING with no write behind it
    // leaves the contents as they are, and the full sharing keeps other open handles from being
    // disturbed by the attempt.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return true;
    CloseHandle(h);
    return false;
}

// Runs prepare, makes the file read-only, runs check, lifts the attribute and runs cleanup, then
// reports all of it as one case. The caller has made sure that f has eight fields. Skipping sets
// the outcome directly and adds no case.
void RunReadOnly(const Context& ctx, const std::vector<std::string>& f, const std::wstring& treeDir,
                 const std::wstring& log, ProgramResult& result)
{
    // At least 10 seconds: a listed 5 becomes 10, and so does a field that is no number, which
    // atoi reads as 0.
    const unsigned timeout = static_cast<unsigned>(std::max(10, std::atoi(f[3].c_str())));
    const std::wstring dir = treeDir + L"\\" + Wide(f[4]);
    const std::wstring exe = treeDir + L"\\" + Wide(f[5]);
    const std::wstring file = ctx.saved.windowsDir + L"\\" + Wide(f[6]);
    const std::string role = f[7];
    ShownVersions shown;
    shown.Show(FileName(exe), f[2], ctx.system);
    const ULONGLONG start = GetTickCount64();
    std::string failed = RunRole(exe, dir, log, role + "_prepare", timeout);
    if (failed.empty()) {
        if (!SetFileAttributesW(file.c_str(), GetFileAttributesW(file.c_str()) | FILE_ATTRIBUTE_READONLY)) {
            failed = "the read-only attribute cannot be set on " + Utf8(file) + " (error " +
                     std::to_string(GetLastError()) + ")";
        } else if (!ReadOnlyHolds(file)) {
            // The attribute is lifted before cleanup here as well, so that the role finds the file
            // as writable as prepare left it. Its result is not used, since the program is
            // reported as skipped.
            SetFileAttributesW(file.c_str(), GetFileAttributesW(file.c_str()) & ~FILE_ATTRIBUTE_READONLY);
            RunRole(exe, dir, log, role + "_cleanup", timeout);
            result.outcome = Outcome::Skipped;
            result.reason = "this system lets the runner write a read-only file (as Wine does for root), so a "
                            "read-only " + f[6] + " is no file that cannot be written";
            return;
        } else {
            failed = RunRole(exe, dir, log, role + "_check", timeout);
            // Must come before cleanup, which could not write or delete the file while it is
            // read-only. It is done whatever the check gave, including when the check ran past its
            // bound.
            SetFileAttributesW(file.c_str(), GetFileAttributesW(file.c_str()) & ~FILE_ATTRIBUTE_READONLY);
            std::string cleanup = RunRole(exe, dir, log, role + "_cleanup", timeout);
            // The check's failure is the one worth reading, so cleanup's text is used only when
            // the check passed.
            if (failed.empty())
                failed = cleanup;
        }
    } else {
        // A prepare that failed may have done part of its work, so cleanup runs all the same; the
        // message kept is prepare's.
        RunRole(exe, dir, log, role + "_cleanup", timeout);
    }
    result.seconds = (GetTickCount64() - start) / 1000.0;
    CaseResult c;
    c.suite = "ReadOnly";
    c.name = f[6] + "." + role;
    c.seconds = result.seconds;
    if (!failed.empty()) {
        c.outcome = Outcome::Failed;
        c.message = failed + " (read-only " + f[6] + "; the output is in " + Utf8(log) + ")";
    }
    result.cases.push_back(c);
}

// Runs one program and turns the result into cases: those of its XML report, plus at most one
// "(program)" case for what the report cannot tell. The environment, overrides and shown version
// are locals, so they hold during the run and are undone on return. Expects eight fields in f.
void RunGoogleTest(const Context& ctx, const std::vector<std::string>& f, const std::wstring& treeDir,
                   const std::wstring& log, const std::wstring& xml, ProgramResult& result)
{
    const unsigned timeout = static_cast<unsigned>(std::max(1, std::atoi(f[3].c_str())));
    const std::wstring dir = treeDir + L"\\" + Wide(f[4]);
    const std::wstring exe = treeDir + L"\\" + Wide(f[5]);
    ShownVersions shown;
    shown.Show(FileName(exe), f[2], ctx.system);
    Environment env(f[6], Utf8(treeDir), Utf8(ctx.pack + L"\\x86"));
    DllOverrides overrides(f[6], exe);
    std::wstring line = QuoteArgument(exe);
    // Placeholders are replaced before quoting, so a tree folder with spaces in its path still
    // arrives as part of a single argument.
    if (!f[7].empty())
        for (const std::string& arg : Split(f[7], '|'))
            line += L" " + QuoteArgument(Wide(Replace(Replace(arg, "@TREE@", Utf8(treeDir)), "@X86@",
                                                      Utf8(ctx.pack + L"\\x86"))));
    // A report from an earlier run must be gone first; otherwise a program that crashes before
    // writing its own would be credited with the old results.
    DeleteFileW(xml.c_str());
    line += L" " + QuoteArgument(L"--gtest_output=xml:" + xml);
    RunResult r = RunInJob(line, dir, log, timeout);
    result.seconds = r.seconds;
    std::string text;
    std::vector<CaseResult> cases;
    // Read whatever way the program ended, so the cases it managed to report are kept even when it
    // timed out.
    const bool report = ReadText(xml, text) && ReadGoogleTestXml(text, cases);
    if (report)
        result.cases = cases;
    const std::string output = " (the output is in " + Utf8(log) + ")";
    // The order goes from the most basic failure to the least. A program that did not start or was
    // ended has no exit code worth quoting, and one without a report is a failure even if it ended
    // with 0.
    if (!r.started)
        result.cases.push_back(ProgramCase("could not be started (error " + std::to_string(r.error) + ")"));
    else if (r.timedOut)
        result.cases.push_back(ProgramCase("ran past its bound of " + std::to_string(timeout) +
                                           " s and was ended, with every process it started" + output));
    else if (!report)
        result.cases.push_back(ProgramCase("ended with " + ExitText(r.exitCode) + " and wrote no test report" + output));
    else if (r.exitCode != 0) {
        bool caseFailed = false;
        for (const CaseResult& c : cases)
            caseFailed = caseFailed || c.outcome == Outcome::Failed;
        // GoogleTest ends with 1 when a test failed, and the failed case already says so. Without
        // one, the code points to something outside the tests, such as a crash after the report
        // was written, and gets a case of its own.
        if (!caseFailed)
            result.cases.push_back(ProgramCase("ended with " + ExitText(r.exitCode) + " after its tests" + output));
    }
}

// Why a program that stands for `versionName` cannot run here, or "" when it can: it runs
// where the system is of the family and era of the version it stands for (on Windows the
// tests ask the system which it is), and under Wine, which shows it that version.
std::string VersionMismatch(const Context& ctx, const std::string& versionName)
{
    WindowsVersion stands;
    if (!VersionByName(versionName, stands))
        return "stands for a Windows version the runner does not know (\"" + versionName + "\")";
    // Only the family and the presence of the still-image service are compared, so the system need
    // not be the very version named.
    if (stands.nineX == ctx.system.nineX && stands.stillImage == ctx.system.stillImage)
        return "";
    if (UnderWine())
        return "";   // Wine shows it that version (ShownVersions)
    auto kind = [](const WindowsVersion& v) {
        return std::string(v.nineX ? "of the Windows 95/98/Me family" : "of the NT family") +
               (v.stillImage ? ", with the still-image service" : ", before the still-image service");
    };
    return "stands for " + stands.text + " (" + kind(stands) + "); this system is " + ctx.system.text + " (" +
           kind(ctx.system) + ")";
}

// Called after each program that was run and before Settle, so that a machine that could not be
// put back counts as a failed case of the program that ran last.
void RestoreAfter(const Context& ctx, ProgramResult& result)
{
    std::string error;
    if (!RestoreMachineState(ctx.saved, error)) {
        CaseResult c = ProgramCase("the machine was not put back as it was before the program: " + error);
        c.name = "(machine state)";
        result.cases.push_back(c);
    }
}

// Derives the program's outcome and one-line reason from its cases. A program already marked as
// skipped keeps its reason, and a program with no cases at all counts as passed.
void Settle(ProgramResult& result)
{
    if (result.outcome == Outcome::Skipped)
        return;
    result.outcome = Outcome::Passed;
    bool ran = false;
    for (const CaseResult& c : result.cases) {
        // The first failed case gives the reason, in the form Suite.Name: message; later ones do
        // not overwrite it and are found in the list of cases.
        if (c.outcome == Outcome::Failed && result.outcome != Outcome::Failed) {
            result.outcome = Outcome::Failed;
            result.reason = (c.suite.empty() ? c.name : c.suite + "." + c.name) + ": " + OneLine(c.message);
        }
        ran = ran || c.outcome == Outcome::Passed;
    }
    // Needs at least one case, none failed and none passed. One passed test among skipped ones is
    // enough to leave the program as passed.
    if (result.outcome == Outcome::Passed && !ran && !result.cases.empty()) {
        result.outcome = Outcome::Skipped;
        result.reason = "every test skipped itself: " + OneLine(result.cases[0].message);
    }
}

std::string Now()
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    char text[64];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                  t.wSecond);
    return text;
}

std::string Version(const std::wstring& pack)
{
    std::string text;
    if (!ReadText(pack + L"\\VERSION.txt", text))
        return "kvbreg32 test pack";
    // The text is put in the middle of a line, before " on " and the system's name, so line ends
    // at its close are cut off, whether LF or CRLF.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

int Usage()
{
    Say("usage: kvbpackrun [--only NAME[,NAME...]] [--results FOLDER]\n"
        "  runs the pack's test programs (run-tests.cmd starts it), elevated; NAME may hold * and ?\n"
        "  and matches a program's name (registration_test) or its tree and name (x64/registration_test)");
    // Returned so that the caller can end with it directly: 2 stands for a run that did not take
    // place.
    return 2;
}

} // namespace

// The order matters: check for elevation, put back what a stopped run left, save the current
// state, run the programs with a restore after each, restore once more, then write the reports.
// Only a successful final restore removes the saved state.
int wmain(int argc, wchar_t** argv)
{
    // No error box for a crash or a missing drive: a program that crashes ends and fails.
    // The mode is inherited by every program started from here.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    Context ctx;
    ctx.pack = PackDir();
    Options options;
    options.results = ctx.pack + L"\\results";
    for (int i = 1; i < argc; ++i) {
        const std::wstring arg = argv[i];
        // An option given last without its value fails this test and ends in the usage text.
        // Several --only options add up, while the last --results wins.
        if (arg == L"--only" && i + 1 < argc) {
            for (const std::string& p : Split(Utf8(argv[++i]), ','))
                if (!p.empty())
                    options.only.push_back(p);
        } else if (arg == L"--results" && i + 1 < argc) {
            options.results = argv[++i];
        } else {
            return Usage();
        }
    }
    ctx.results = options.results;
    ctx.system = SystemVersion();
    const std::string pack = Version(ctx.pack);
    Say(pack + " on " + ctx.system.text);
    // Checked before any folder is made or state is touched, so a start without elevation leaves
    // no trace.
    if (!RunsElevated()) {
        Say("not elevated: run run-tests.cmd from a command prompt started with \"Run as administrator\"\n"
            "(the tests write the Windows directory, the machine's registry and global objects)");
        return 2;
    }
    // The results folder comes first since CreateDirectoryW makes a single level. Results are not
    // checked, because the folders usually exist from an earlier run; a folder that cannot be used
    // shows when the state is written below.
    CreateDirectoryW(ctx.results.c_str(), nullptr);
    CreateDirectoryW((ctx.results + L"\\logs").c_str(), nullptr);
    CreateDirectoryW((ctx.results + L"\\xml").c_str(), nullptr);

    // A run that was itself stopped left the machine's state saved beside its results.
    const std::wstring pending = ctx.results + L"\\machine-state.bin";
    std::string bytes;
    if (ReadText(pending, bytes)) {
        MachineState earlier;
        std::string error;
        // Decoding that fails leaves error empty, and that is how the message below tells a
        // damaged file from a failed restore. Either way the run stops and keeps the file, so the
        // only copy of the earlier state is not overwritten.
        if (!DecodeMachineState(bytes, earlier) || !RestoreMachineState(earlier, error)) {
            Say("the state an earlier, stopped run saved in " + Utf8(pending) + " cannot be put back: " +
                (error.empty() ? "the file is damaged" : error));
            return 2;
        }
        Say("put back the database, press log and launch list that an earlier, stopped run had saved");
        DeleteFileW(pending.c_str());
    }
    std::string error;
    // Has to follow the restore above: saved earlier, the state a stopped run left behind would be
    // taken for the machine's proper one. It is on disk before the first program starts, so the
    // next run can put it back if this one is stopped.
    if (!SaveMachineState(ctx.saved, error) || !WriteText(pending, EncodeMachineState(ctx.saved))) {
        Say("the machine's state cannot be saved: " + (error.empty() ? "writing " + Utf8(pending) + " failed" : error));
        return 2;
    }

    const ULONGLONG start = GetTickCount64();
    RunFacts facts;
    facts.pack = pack;
    facts.system = ctx.system.text;
    facts.started = Now();
    std::vector<ProgramResult> programs;
    size_t notSelected = 0;
    const std::vector<std::wstring> trees = Trees(ctx.pack);
    if (trees.empty()) {
        Say("no tree folder with a tests.txt beside the runner");
        return 2;
    }
    // Every program's and helper's stated version (PROGRAM.exe=VERSION), for Wine to show.
    ShownVersions helpers;
    // Done for all trees before any program runs, as a program may start helpers that have no line
    // in tests.txt. The object lives until wmain ends and then takes its settings away. A tree
    // without versions.txt adds nothing.
    for (const std::wstring& tree : trees) {
        std::string pairs;
        ReadText(ctx.pack + L"\\" + tree + L"\\versions.txt", pairs);
        for (std::string pair : Split(pairs, '\n')) {
            if (!pair.empty() && pair.back() == '\r')
                pair.pop_back();
            size_t eq = pair.find('=');
            if (eq != std::string::npos)
                helpers.Show(Wide(pair.substr(0, eq)), pair.substr(eq + 1), ctx.system);
        }
    }
    for (const std::wstring& tree : trees) {
        const std::wstring treeDir = ctx.pack + L"\\" + tree;
        std::string list;
        ReadText(treeDir + L"\\tests.txt", list);
        for (std::string line : Split(list, '\n')) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.empty() || line[0] == '#')
                continue;
            const std::vector<std::string> f = Split(line, '\t');
            // The name and the third field are used from here on without further checks; a shorter
            // line is passed over silently and does not appear in the reports.
            if (f.size() < 3)
                continue;
            ProgramResult result;
            result.tree = Utf8(tree);
            result.name = f[1];
            if (!options.only.empty()) {
                bool chosen = false;
                // A pattern such as registration_test picks that program in each tree, and
                // x64/registration_test in one. Entries not chosen are counted for the report and
                // get no result.
                for (const std::string& p : options.only)
                    chosen = chosen || Matches(p, result.name) || Matches(p, result.tree + "/" + result.name);
                if (!chosen) {
                    ++notSelected;
                    continue;
                }
            }
            // The tree is part of the file name, as in x64-registration_test.log, so programs of
            // the same name in two trees do not overwrite each other's files.
            const std::wstring stem = tree + L"-" + Wide(result.name);
            const std::wstring log = ctx.results + L"\\logs\\" + stem + L".log";
            const std::wstring xml = ctx.results + L"\\xml\\" + stem + L".xml";
            // Removed before it is known whether the program will run, so a skipped one does not
            // keep a log from an earlier run.
            DeleteFileW(log.c_str());
            if (f[0] == "skip") {
                result.outcome = Outcome::Skipped;
                result.reason = f[2];
            } else if ((f[0] != "gtest" && f[0] != "readonly") || f.size() < 8) {
                result.outcome = Outcome::Skipped;
                result.reason = "a list line this runner does not know: " + f[0];
            } else if (tree == L"x64" && !SixtyFourBitWindows()) {
                result.outcome = Outcome::Skipped;
                // The assignment inside the condition is meant: a mismatch stays as the reason for
                // skipping, and an empty text lets the program run with no reason set.
                result.reason = "a 64-bit program, and this Windows is 32-bit";
            } else if (!(result.reason = VersionMismatch(ctx, f[2])).empty()) {
                result.outcome = Outcome::Skipped;
            } else {
                Say("...  " + result.tree + "/" + result.name);
                if (f[0] == "gtest")
                    RunGoogleTest(ctx, f, treeDir, log, xml, result);
                else
                    RunReadOnly(ctx, f, treeDir, log, result);
                RestoreAfter(ctx, result);
            }
            // Comes after the run and the restore, since it judges by the cases both have added;
            // the line printed next relies on its outcome and reason.
            Settle(result);
            char seconds[32];
            std::snprintf(seconds, sizeof seconds, " (%.1f s)", result.seconds);
            Say(std::string(result.outcome == Outcome::Passed ? "PASS" : result.outcome == Outcome::Failed ? "FAIL" : "SKIP") +
                "  " + result.tree + "/" + result.name + (result.outcome == Outcome::Skipped ? "" : seconds) +
                (result.reason.empty() ? "" : ": " + result.reason));
            programs.push_back(result);
        }
    }
    std::string restoreError;
    // Restored once more even though each program was followed by a restore, as one of those may
    // have failed. On failure the file stays, and the next run with the same results folder tries
    // again before anything else.
    bool restored = RestoreMachineState(ctx.saved, restoreError);
    if (restored)
        DeleteFileW(pending.c_str());
    else
        Say("the machine's state could not be put back at the end (" + restoreError + "); it stays saved in " +
            Utf8(pending) + " for the next run");
    facts.seconds = (GetTickCount64() - start) / 1000.0;
    if (notSelected)
        facts.notSelected = std::to_string(notSelected) + " list entries";

    const std::wstring summaryPath = ctx.results + L"\\summary.txt";
    const std::wstring junitPath = ctx.results + L"\\junit.xml";
    const bool written = WriteText(summaryPath, Summary(facts, programs)) &&
                         WriteText(junitPath, JUnitXml(facts, programs));
    size_t failed = 0, passed = 0, skipped = 0;
    for (const ProgramResult& p : programs)
        (p.outcome == Outcome::Failed ? failed : p.outcome == Outcome::Passed ? passed : skipped)++;
    Say("\n" + std::to_string(passed) + " programs passed, " + std::to_string(failed) + " failed, " +
        std::to_string(skipped) + " skipped, in " + std::to_string(static_cast<int>(facts.seconds)) + " s");
    if (written)
        Say("summary: " + Utf8(summaryPath) + "\nJUnit:   " + Utf8(junitPath));
    else
        Say("the summary or the JUnit file could not be written in " + Utf8(ctx.results));
    // Passing tests are not enough for 0: a machine that was not put back or reports that could
    // not be written also give 1. Skipped programs do not count against the run.
    return failed || !restored || !written ? 1 : 0;
}
