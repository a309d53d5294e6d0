// SPDX-License-Identifier: MIT
// Every system call of each writing call failed in turn, and every one killed in turn.
// A run with nothing failing counts the call's N seam calls; then for every k from 1 to N
// the k-th call fails with each error the platform really gives there (and the call goes
// on), and a process of its own is ended at the k-th call, before it is made. After every
// run: the file is byte for byte the one before the call or the one a successful call
// makes; the call's result says which; it returned within its bound; and the same call
// made again succeeds, leaves the file a successful call makes and nothing beside it.
#include "seam/seam_dll.h"
#include "seam/seam_paths.h"
#include "support/dbimage.h"
#include "support/files.h"
#include "support/processes.h"
#include "support/stopwatch.h"
#include "support/test_main.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

using namespace kt;

namespace {

// The errors the platform gives at each kind of call: disk full (112), access denied
// (5), sharing violation (32), I/O device error (1117), invalid handle (6).
std::vector<DWORD> ErrorsAt(const std::string& call)
{
    static const std::map<std::string, std::vector<DWORD>> kErrors = {
        {"CreateFileA", {ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, ERROR_DISK_FULL, ERROR_IO_DEVICE}},
        {"ReadFile", {ERROR_IO_DEVICE, ERROR_INVALID_HANDLE}},
        {"WriteFile", {ERROR_DISK_FULL, ERROR_IO_DEVICE, ERROR_INVALID_HANDLE}},
        {"SetFilePointer", {ERROR_INVALID_HANDLE, ERROR_IO_DEVICE}},
        {"SetEndOfFile", {ERROR_DISK_FULL, ERROR_ACCESS_DENIED, ERROR_IO_DEVICE}},
        {"FlushFileBuffers", {ERROR_IO_DEVICE, ERROR_DISK_FULL, ERROR_INVALID_HANDLE}},
        {"MoveFileExA", {ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, ERROR_DISK_FULL, ERROR_IO_DEVICE}},
        {"SetFileInformationByHandle(rename)",
         {ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, ERROR_DISK_FULL, ERROR_IO_DEVICE}},
        {"SetFileInformationByHandle(basic)", {ERROR_ACCESS_DENIED, ERROR_IO_DEVICE}},
        {"DeleteFileA", {ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, ERROR_IO_DEVICE}},
        {"GetFileAttributesA", {ERROR_ACCESS_DENIED, ERROR_IO_DEVICE}},
        {"SetFileAttributesA", {ERROR_ACCESS_DENIED, ERROR_IO_DEVICE}},
        {"FindFirstFileA", {ERROR_ACCESS_DENIED, ERROR_IO_DEVICE}},
        {"FindNextFileA", {ERROR_IO_DEVICE, ERROR_INVALID_HANDLE}},
        {"GetKernelObjectSecurity", {ERROR_ACCESS_DENIED, ERROR_INVALID_HANDLE}},
        {"SetKernelObjectSecurity", {ERROR_ACCESS_DENIED, ERROR_INVALID_HANDLE}},
        // A name taken by another kind of object is ERROR_INVALID_HANDLE.
        {"CreateMutexA", {ERROR_ACCESS_DENIED, ERROR_INVALID_HANDLE}},
        {"OpenMutexA", {ERROR_ACCESS_DENIED, ERROR_INVALID_HANDLE}},
        {"WaitForSingleObject", {ERROR_INVALID_HANDLE, ERROR_ACCESS_DENIED}},
        {"SignalObjectAndWait", {ERROR_INVALID_HANDLE, ERROR_ACCESS_DENIED}},
        {"OpenProcess", {ERROR_ACCESS_DENIED, ERROR_INVALID_HANDLE}},
    };
    auto found = kErrors.find(call);
    // The queries by handle (sizes, attributes, names, the resolved path).
    return found != kErrors.end() ? found->second : std::vector<DWORD>{ERROR_INVALID_HANDLE, ERROR_IO_DEVICE};
}

// Each path's runs in a Windows directory of their own, one per process that runs at once.
std::string FolderOf(const std::string& path, int slot)
{
    std::string root = "C:\\kvbseam";
    CreateDirectoryA(root.c_str(), nullptr);
    root += "\\" + path;
    CreateDirectoryA(root.c_str(), nullptr);
    root += "\\" + std::to_string(slot);
    CreateDirectoryA(root.c_str(), nullptr);
    return root;
}

std::string DbIn(const std::string& folder)
{
    return folder + "\\AUTOLNCH.REG";
}

void UseFolder(const std::string& folder)
{
    SetEnvironmentVariableA("KVB_SEAM_WINDIR", folder.c_str());
}

// The folder as the path starts from: its database, or none, and nothing else of ours.
void Prepare(const SeamPath& path, const std::string& folder)
{
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA((folder + "\\AUTOLNCH.*").c_str(), &data);
    if (search != INVALID_HANDLE_VALUE) {
        do
            DeleteIfPresent(folder + "\\" + data.cFileName);
        while (FindNextFileA(search, &data));
        FindClose(search);
    }
    if (path.hasStart)
        WriteFileBytes(DbIn(folder), path.start);
}

// The file held open as another program may hold it: sharing reads and writes, not delete.
class HeldOpen {
public:
    HeldOpen(const SeamPath& path, const std::string& folder)
        : h_(path.holdOpen ? CreateFileA(DbIn(folder).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, OPEN_EXISTING, 0, nullptr)
                           : INVALID_HANDLE_VALUE)
    {
    }
    ~HeldOpen() { Release(); }
    void Release()
    {
        if (h_ != INVALID_HANDLE_VALUE)
            CloseHandle(h_);
        h_ = INVALID_HANDLE_VALUE;
    }
private:
    HANDLE h_;
};

enum class State { Before, Done, Other };

// Whole records past the count are no part of the database: every reader stops at the
// count and the next writer cuts them off (the next call's file is compared exactly).
bool SameUpToRecordsPastCount(const Bytes& file, const Bytes& want)
{
    if (file.size() < want.size() || (file.size() - want.size()) % kRecord != 0 || want.size() < kHeader)
        return false;
    return std::equal(want.begin(), want.end(), file.begin());
}

State StateOf(const SeamPath& path, const std::string& folder, bool* pastCount)
{
    bool exists = FileExists(DbIn(folder));
    Bytes file = ReadFileBytes(DbIn(folder));
    *pastCount = false;
    if (!path.hasStart && !exists)
        return State::Before;
    if (exists && file == path.done)
        return State::Done;
    if (path.hasStart && exists && file == path.start)
        return State::Before;
    *pastCount = true;
    if (exists && SameUpToRecordsPastCount(file, path.done))
        return State::Done;
    if (path.hasStart && exists && SameUpToRecordsPastCount(file, path.start))
        return State::Before;
    return State::Other;
}

std::string Hex(const Bytes& b, size_t from, size_t n)
{
    std::string s;
    char two[4];
    for (size_t i = from; i < from + n && i < b.size(); ++i) {
        std::snprintf(two, sizeof two, "%02X", b[i]);
        s += two;
    }
    return s;
}

// Where the file parts from both states, for a report that shows what was left.
std::string Describe(const SeamPath& path, const std::string& folder)
{
    if (!FileExists(DbIn(folder)))
        return "no file";
    Bytes file = ReadFileBytes(DbIn(folder));
    const Bytes& want = path.done;
    size_t at = 0;
    while (at < file.size() && at < want.size() && file[at] == want[at])
        ++at;
    return "a file of " + std::to_string(file.size()) + " bytes (before " + std::to_string(path.start.size()) +
           ", done " + std::to_string(want.size()) + "), parting from the done file at offset " + std::to_string(at) +
           ": " + Hex(file, at, 8) + " for " + Hex(want, at, 8);
}

struct Tally {
    int failRuns = 0;
    int killRuns = 0;
    int pastCount = 0;   // runs that left whole records past the count
    std::vector<std::string> failures;
    void Fail(const std::string& text) { failures.push_back(text); }
};

// What the same call made again must do: succeed within its bound, leave the file a
// successful call makes and nothing beside it.
void CheckNextCall(const SeamPath& path, const SeamDll& dll, HWND window, const std::string& folder, State state,
                   const std::string& run, Tally& tally)
{
    dll.Arm(kSeamCount, 0, 0);
    Stopwatch watch;
    DWORD result = path.call(dll, window);
    DWORD ms = watch.Ms();
    // Work the first call did not do is done now; work it did is found done.
    DWORD want = state == State::Before ? path.succeeded : path.again;
    if (result != want)
        tally.Fail(run + ": the call made again gave " + std::to_string(result) + ", not " + std::to_string(want));
    if (ms > path.boundMs)
        tally.Fail(run + ": the call made again took " + std::to_string(ms) + " ms");
    Bytes file = ReadFileBytes(DbIn(folder));
    if (file != path.done)
        tally.Fail(run + ": after the call made again, " + Describe(path, folder));
    std::string left = WhatIsLeftBesideDbIn(folder);
    if (!left.empty())
        tally.Fail(run + ": after the call made again, " + left);
}

// The file a run left, and what its result (when it returned) said of it.
State CheckRun(const SeamPath& path, const std::string& folder, bool returned, DWORD result, DWORD ms,
               const std::string& run, Tally& tally)
{
    bool pastCount = false;
    State state = StateOf(path, folder, &pastCount);
    tally.pastCount += pastCount && state != State::Other;
    if (state == State::Other) {
        tally.Fail(run + ": " + Describe(path, folder));
        return state;
    }
    if (!returned)
        return state;
    bool truthful = true;
    switch (path.truth) {
    case Truth::StoredOrNot:
        truthful = result == (state == State::Done ? path.succeeded : path.failed);
        break;
    case Truth::SeenStored:
        truthful = result != path.succeeded || state == State::Done;
        break;
    case Truth::Fixed:
        truthful = result == path.succeeded;
        break;
    }
    if (!truthful)
        tally.Fail(run + ": the call gave " + std::to_string(result) + " with the file " +
                   (state == State::Done ? "done" : "as before"));
    if (ms > path.boundMs)
        tally.Fail(run + ": the call took " + std::to_string(ms) + " ms, past its bound of " +
                   std::to_string(path.boundMs));
    return state;
}

// A window of this process for the running application's registration; messages posted
// to it are taken away after each run.
class AppWindow {
public:
    AppWindow() : h_(CreateWindowExA(0, "STATIC", "seam app", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr)) {}
    ~AppWindow()
    {
        if (h_)
            DestroyWindow(h_);
    }
    HWND get() const { return h_; }
    void Drain() const
    {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            ;
    }
private:
    HWND h_;
};

// The path's environment for the library: the press's WinExec result.
void UsePathEnvironment(const SeamPath& path)
{
    SetEnvironmentVariableA("KVB_FAKE_WINEXEC", path.fakeExec.empty() ? nullptr : path.fakeExec.c_str());
}

std::string RunName(const SeamPath& path, LONG k, const std::string& call, const char* mode, DWORD error = 0)
{
    std::string name = path.name + " call " + std::to_string(k) + " (" + call + ") " + mode;
    if (error)
        name += " with error " + std::to_string(error);
    return name;
}

// Kill runs at once, each process in a folder of its own.
int KillSlots()
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    int n = static_cast<int>(info.dwNumberOfProcessors);
    return n < 1 ? 1 : n > 6 ? 6 : n;
}

// The call with its k-th seam call failed, in this process, and then made again.
void RunFailed(const SeamPath& path, const std::vector<std::string>& calls, const AppWindow& window,
               const std::string& folder, LONG k, DWORD error, Tally& tally)
{
    std::string name = RunName(path, k, calls[k - 1], "failed", error);
    Prepare(path, folder);
    SeamDll dll;
    HeldOpen held(path, folder);
    dll.Arm(kSeamFail, k, error);
    Stopwatch watch;
    DWORD result = path.call(dll, window.get());
    DWORD ms = watch.Ms();
    held.Release();
    window.Drain();
    ++tally.failRuns;
    if (dll.Calls() < k) {
        tally.Fail(name + ": only " + std::to_string(dll.Calls()) + " calls were made");
        return;
    }
    State state = CheckRun(path, folder, true, result, ms, name, tally);
    if (state != State::Other)
        CheckNextCall(path, dll, window.get(), folder, state, name, tally);
    window.Drain();
}

// The seam calls of the path when nothing fails, from a run of its own.
std::vector<std::string> CountCalls(const SeamPath& path, const AppWindow& window, const std::string& folder)
{
    Prepare(path, folder);
    SeamDll dll;
    std::vector<std::string> calls;
    if (!dll.ok())
        return calls;
    HeldOpen held(path, folder);
    dll.Arm(kSeamCount, 0, 0);
    path.call(dll, window.get());
    for (LONG k = 1; k <= dll.Calls(); ++k)
        calls.push_back(dll.CallName(k));
    window.Drain();
    return calls;
}

// The k of the n-th call named `name` after the first call named `after` (from 1); 0 when
// there is none.
LONG NthCallAfter(const std::vector<std::string>& calls, const std::string& after, const std::string& name, int nth)
{
    LONG k = 1;
    while (k <= static_cast<LONG>(calls.size()) && calls[k - 1] != after)
        ++k;
    for (++k; k <= static_cast<LONG>(calls.size()); ++k)
        if (calls[k - 1] == name && --nth == 0)
            return k;
    return 0;
}

struct KillRun {
    LONG k = 0;
    Process child;
    std::unique_ptr<HeldOpen> held;
};

void FinishKillRun(const SeamPath& path, const std::vector<std::string>& calls, HWND window,
                   const std::string& folder, KillRun& run, Tally& tally)
{
    std::string name = RunName(path, run.k, calls[run.k - 1], "killed");
    DWORD code = run.child.Wait(60000);
    run.held.reset();
    ++tally.killRuns;
    if (code != kSeamKillExit) {
        tally.Fail(name + ": the process ended with " + std::to_string(code) + ", not at the seam");
        return;
    }
    State state = CheckRun(path, folder, false, 0, 0, name, tally);
    UseFolder(folder);
    SeamDll dll;
    CheckNextCall(path, dll, window, folder, state, name, tally);
}

class EveryCall : public testing::TestWithParam<std::string> {};

TEST_P(EveryCall, FailedAndKilled)
{
    Stopwatch total;
    AppWindow window;
    ASSERT_NE(window.get(), nullptr);
    const SeamPath path = SeamPathNamed(GetParam(), window.get());
    UsePathEnvironment(path);
    const std::string folder = FolderOf(path.name, 0);
    UseFolder(folder);

    // Nothing failing: the calls counted, and the file a successful call makes.
    std::vector<std::string> calls;
    {
        Prepare(path, folder);
        SeamDll dll;
        ASSERT_TRUE(dll.ok()) << "the seam build of the DLL cannot be loaded";
        HeldOpen held(path, folder);
        dll.Arm(kSeamCount, 0, 0);
        DWORD result = path.call(dll, window.get());
        for (LONG k = 1; k <= dll.Calls(); ++k)
            calls.push_back(dll.CallName(k));
        held.Release();
        ASSERT_EQ(result, path.succeeded);
        ASSERT_EQ(ReadFileBytes(DbIn(folder)), path.done) << Describe(path, folder);
        ASSERT_EQ(WhatIsLeftBesideDbIn(folder), "");
    }
    const LONG n = static_cast<LONG>(calls.size());
    ASSERT_GT(n, 0);
    Tally tally;

    // Failed in turn, the call going on: many runs in this process, the library loaded
    // afresh for each.
    for (LONG k = 1; k <= n; ++k)
        for (DWORD error : ErrorsAt(calls[k - 1]))
            RunFailed(path, calls, window, folder, k, error, tally);

    // Killed in turn: a process for each k, several at once; one at a time for a press that
    // marks a start, since a start another run has under way in the shared timer and mutex
    // would hold up the press made again after a killed one, which finds its start pending.
    const int slots = path.marksStart ? 1 : KillSlots();
    std::vector<KillRun> running(slots);
    LONG next = 1;
    for (;;) {
        bool any = false;
        for (int slot = 0; slot < slots; ++slot) {
            KillRun& run = running[slot];
            if (run.child.started()) {
                FinishKillRun(path, calls, window.get(), FolderOf(path.name, slot), run, tally);
                run.child = Process();
                window.Drain();
            }
            if (next > n)
                continue;
            any = true;
            std::string slotFolder = FolderOf(path.name, slot);
            Prepare(path, slotFolder);
            run.held.reset(new HeldOpen(path, slotFolder));
            UseFolder(slotFolder);
            run.k = next++;
            char window32[16];
            std::snprintf(window32, sizeof window32, "%lu", HandleToULong(window.get()));
            run.child = StartSelf("seam_kill", path.name + " " + std::to_string(run.k) + " " + window32);
        }
        if (!any)
            break;
    }
    UseFolder(folder);

    std::printf("%s: N = %ld; %d failed runs, %d killed runs (%d left whole records past the count); "
                "%zu failures; %.1f s\n",
                path.name.c_str(), n, tally.failRuns, tally.killRuns, tally.pastCount, tally.failures.size(),
                total.Ms() / 1000.0);
    std::string calls_text;
    for (LONG k = 1; k <= n; ++k)
        calls_text += std::to_string(k) + " " + calls[k - 1] + (k < n ? ", " : "");
    std::printf("  calls: %s\n", calls_text.c_str());
    for (size_t i = 0; i < tally.failures.size() && i < 40; ++i)
        ADD_FAILURE() << tally.failures[i];
    EXPECT_TRUE(tally.failures.empty()) << tally.failures.size() << " failures";
}

// What the exhaustive runs found, each shown by one run: a read that fails under the lock
// had the call write what it had not read; a count raised in one write and the block
// that goes with it in another; an aside this process could not delete, kept beside the
// database for as long as the process ran. And one the exhaustive runs' short files never
// reach: a failed read of a window read on from where the last one ended.
struct Finding {
    const char* path;
    const char* after;   // the call counted from
    const char* call;    // the n-th of these after it fails, or ends the process
    int nth;
    int mode;
    DWORD error;
    const char* what;
};

const Finding kFindings[] = {
    {"PushPending", "GetFileSize", "ReadFile", 1, kSeamFail, ERROR_IO_DEVICE,
     "the open's count read fails: the records past a count of 0 were cut off"},
    {"UnregisterReplace", "GetFileSize", "ReadFile", 2, kSeamFail, ERROR_IO_DEVICE,
     "the removal's count read fails: the file was rebuilt without its records"},
    {"InstallUpdate", "GetFileInformationByHandleEx", "ReadFile", 1, kSeamFail, ERROR_IO_DEVICE,
     "the open's read, which gives the update its count, fails: the record was appended a second time"},
    {"InstallUpdateLong", "GetFileSize", "ReadFile", 1, kSeamFail, ERROR_IO_DEVICE,
     "the second window's read, on from the first, fails: nothing is appended in the record's place"},
    {"InstallAppend", "GetFileInformationByHandleEx", "WriteFile", 2, kSeamKill, 0,
     "killed after the record, before the count and its FirstTimeFlag: the count stood without its FirstTimeFlag"},
    {"UnregisterInPlace", "SetFileInformationByHandle(rename)", "DeleteFileA", 1, kSeamFail, ERROR_SHARING_VIOLATION,
     "the aside not moved into place cannot be deleted: it stayed beside the database"},
};

class Findings : public testing::TestWithParam<Finding> {};

TEST_P(Findings, LeaveTheFileWholeAndNothingBeside)
{
    const Finding& finding = GetParam();
    AppWindow window;
    const SeamPath path = SeamPathNamed(finding.path, window.get());
    UsePathEnvironment(path);
    const std::string folder = FolderOf(path.name + "-finding", 0);
    UseFolder(folder);
    std::vector<std::string> calls = CountCalls(path, window, folder);
    LONG k = NthCallAfter(calls, finding.after, finding.call, finding.nth);
    ASSERT_GT(k, 0) << "no such call of " << path.name;
    Tally tally;
    if (finding.mode == kSeamFail) {
        RunFailed(path, calls, window, folder, k, finding.error, tally);
    } else {
        Prepare(path, folder);
        KillRun run;
        run.k = k;
        run.child = StartSelf("seam_kill", path.name + " " + std::to_string(k) + " 0");
        FinishKillRun(path, calls, window.get(), folder, run, tally);
    }
    UseFolder(FolderOf(path.name, 0));
    for (const std::string& failure : tally.failures)
        ADD_FAILURE() << finding.what << ": " << failure;
}

INSTANTIATE_TEST_SUITE_P(Seam, Findings, testing::ValuesIn(kFindings),
                         [](const testing::TestParamInfo<Finding>& info) {
                             return std::string(info.param.path) + "_" + std::to_string(info.index);
                         });

// The database lock's name as the system answers for it at its first creation: where the
// system has no global namespace the plain name serves; a global name held by another kind
// of object, or a lock that cannot be had, is no lock at all, and the call stores nothing.
// Either way the next call asks for the global name again (the seam fails it no more).
TEST(SeamLock, ThePlainNameServesOnlyWhereThereIsNoGlobalNamespace)
{
    const std::string folder = FolderOf("lock_names", 0);
    UseFolder(folder);
    auto holds = [&](const std::string& name) {
        for (const auto& r : Parse(ReadFileBytes(DbIn(folder))).records)
            if (r.name == name)
                return true;
        return false;
    };
    LONG k = 0;
    {
        DeleteIfPresent(DbIn(folder));
        SeamDll dll;
        ASSERT_TRUE(dll.ok());
        dll.Arm(kSeamCount, 0, 0);
        ASSERT_NE(dll.InstallLaunchApp("Seam Tool", "C:\\seam.exe"), 0u);
        for (LONG n = 1; n <= dll.Calls() && !k; ++n)
            if (dll.CallName(n) == "CreateMutexA")
                k = n;
    }
    ASSERT_GT(k, 0) << "the install creates no lock";
    struct Case { const char* name; DWORD error; bool stored; } cases[] = {
        {"no global namespace", ERROR_PATH_NOT_FOUND, true},
        {"the global name another kind of object's", ERROR_INVALID_HANDLE, false},
        {"the lock not to be opened", ERROR_ACCESS_DENIED, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteIfPresent(DbIn(folder));
        SeamDll dll;
        ASSERT_TRUE(dll.ok());
        dll.Arm(kSeamFail, k, c.error);
        EXPECT_EQ(dll.InstallLaunchApp("Seam Tool", "C:\\seam.exe") != 0, c.stored);
        HANDLE plain = OpenMutexA(SYNCHRONIZE, FALSE, "kvbwatchRegDBLock");
        EXPECT_EQ(plain != nullptr, c.stored) << "the lock of the plain name";
        if (plain)
            CloseHandle(plain);
        EXPECT_EQ(holds("Seam Tool"), c.stored);
        EXPECT_NE(dll.InstallLaunchApp("Other Tool", "C:\\other.exe"), 0u) << "the next call";
        EXPECT_TRUE(holds("Other Tool"));
    }
    DeleteIfPresent(DbIn(folder));
}

INSTANTIATE_TEST_SUITE_P(Seam, EveryCall, testing::ValuesIn(SeamPathNames()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace

// One kill run: the path's call in this process, ended by the seam at call k.
KT_CHILD(seam_kill)
{
    if (argc < 3)
        return 2;
    HWND window = static_cast<HWND>(ULongToHandle(std::strtoul(argv[2], nullptr, 10)));
    const SeamPath path = SeamPathNamed(argv[0], window);
    SeamDll dll;
    if (!dll.ok())
        return 3;
    dll.Arm(kSeamKill, std::strtol(argv[1], nullptr, 10), 0);
    path.call(dll, window);
    return 4;   // the seam never reached call k
}
