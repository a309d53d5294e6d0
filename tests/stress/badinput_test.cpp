// SPDX-License-Identifier: MIT
// Damaged database files and careless arguments: no call crashes or hangs, and each
// returns what it must for what the file holds.
//
// A failing file is made again from its seed and index: run the child role by hand,
//   stress_badinput_test.exe --child badfiles SEED INDEX 1 LOGFILE
// and LOGFILE names each call as it is made.
#include "kvbreg32.h"
#include "stress/bad_calls.h"
#include "stress/bad_file.h"
#include "stress/children.h"
#include "stress/seed.h"
#include "support/files.h"
#include "support/processes.h"
#include "support/still_image_list.h"
#include "support/test_main.h"
#include "support/windows.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>

using namespace kt;

namespace {

constexpr int kFiles = 300;
constexpr int kFilesPerChild = 20;
constexpr DWORD kChildMs = 30000;   // a child runs its files in about a second

class Log {
public:
    explicit Log(const char* path)
        : h_(CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_ALWAYS, 0, nullptr))
    {
    }
    ~Log()
    {
        if (h_ != INVALID_HANDLE_VALUE)
            CloseHandle(h_);
    }
    void Line(const std::string& line)
    {
        std::string text = line + "\n";
        DWORD put = 0;
        WriteFile(h_, text.data(), static_cast<DWORD>(text.size()), &put, nullptr);
    }
private:
    HANDLE h_;
};

// A window of this process, and one that is gone.
CallContext Windows()
{
    CallContext context;
    context.window = OwnWindow("bad input");
    context.deadWindow = DestroyedWindow();
    return context;
}

// Runs the calls, logging each before it is made; returns the number that went wrong.
int RunCalls(std::vector<Call>& calls, Log& log)
{
    int wrong = 0;
    for (auto& call : calls) {
        log.Line("  " + call.description);
        std::string failure = call.run();
        if (!failure.empty()) {
            ++wrong;
            log.Line("  WRONG: " + failure);
            std::printf("%s: %s\n", call.description.c_str(), failure.c_str());
        }
    }
    return wrong;
}

int Exit(int wrong, CallContext& context)
{
    ForgetLaunchEntries(context.touched);
    std::fflush(stdout);
    return wrong > 100 ? 100 : wrong;
}

// The steps a child logged, from the file it was at to the end.
std::string LastSteps(const std::string& log)
{
    auto lines = ReadLines(log);
    size_t from = lines.size();
    while (from > 0 && lines[from - 1].rfind("file ", 0) != 0)
        --from;
    std::string text;
    for (size_t i = from ? from - 1 : 0; i < lines.size(); ++i)
        text += "\n    " + lines[i];
    return text;
}

} // namespace

// Files FIRST to FIRST+COUNT-1 of SEED, each followed by one call of every kind, the kind
// that meets the file as it was made turning with the index. args: SEED FIRST COUNT LOG
KT_CHILD(badfiles)
{
    if (argc < 4)
        return 120;
    uint32_t seed = static_cast<uint32_t>(std::strtoul(argv[0], nullptr, 10));
    int first = std::atoi(argv[1]), count = std::atoi(argv[2]);
    Log log(argv[3]);
    CallContext context = Windows();
    int wrong = 0;
    for (int index = first; index < first + count; ++index) {
        BadFile file = MakeBadFile(seed, index);
        WriteDb(file.bytes);
        log.Line("file " + std::to_string(index) + ": " + file.kind + ", " + std::to_string(file.bytes.size()) +
                 " bytes");
        context.names = file.names;
        context.paths = file.paths;
        std::mt19937 rng(seed ^ (static_cast<uint32_t>(index) * 2654435761u));
        std::vector<Call> calls;
        for (int k = 0; k < kCallKinds; ++k)
            calls.push_back(RandomCall((index + k) % kCallKinds, rng, context));
        wrong += RunCalls(calls, log);
    }
    return Exit(wrong, context);
}

// Every call with every argument it can be given, on a whole database of one record
// with a launch of it pending: the queries first, then the dispatch, which drops the
// record, then the registrations. args: LOG
KT_CHILD(everyargument)
{
    if (argc < 1)
        return 120;
    Log log(argv[0]);
    CallContext context = Windows();
    PrefsImage prefs;
    prefs.launchPending = 1;
    prefs.launchAppPath = "C:\\nowhere\\scan.exe";
    WriteDb(MakeDb(prefs, {{"Scan Desk", "C:\\nowhere\\scan.exe"}}));
    context.names = {"Scan Desk"};
    context.paths = {"C:\\nowhere\\scan.exe"};
    log.Line("file: one record, its launch pending");
    const int order[kCallKinds] = {5, 6, 3, 4, 7, 8, 0, 1, 2};
    int wrong = 0;
    for (int kind : order) {
        std::vector<Call> calls = EveryCall(kind, context);
        wrong += RunCalls(calls, log);
    }
    return Exit(wrong, context);
}

TEST(BadInput, DamagedFilesNeverCrashOrHang)
{
    const uint32_t seed = TestSeed(5150);
    DWORD start = GetTickCount();
    for (int first = 0; first < kFiles; first += kFilesPerChild) {
        std::string log = TempPath("badfiles");
        DWORD code = RunSelf("badfiles",
                             std::to_string(seed) + " " + std::to_string(first) + " " +
                                 std::to_string(kFilesPerChild) + " \"" + log + "\"",
                             kChildMs);
        EXPECT_EQ(code, 0u) << "files " << first << " to " << first + kFilesPerChild - 1 << " of seed " << seed
                            << ": " << DescribeExit(code) << ", at" << LastSteps(log);
        DeleteIfPresent(log);
    }
    std::printf("[ timing   ] %d files in %lu ms\n", kFiles, static_cast<unsigned long>(GetTickCount() - start));
    RemoveDb();
}

TEST(BadInput, EveryArgumentOnAGoodFile)
{
    std::string log = TempPath("everyargument");
    DWORD code = RunSelf("everyargument", "\"" + log + "\"", kChildMs);
    EXPECT_EQ(code, 0u) << DescribeExit(code) << ", at" << LastSteps(log);
    DeleteIfPresent(log);
    RemoveDb();
}
