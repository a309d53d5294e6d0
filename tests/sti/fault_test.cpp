// The still-image registration when the service library misbehaves. This program runs
// with WINEDLLOVERRIDES=sti=n, so the only "sti.dll" it can load is one beside it:
// in the build's own folder there is none, in "sti_fake" a recording fake, and in
// "sti_fake_noexport" the same fake without its StiCreateInstance export.
#include "kvbreg32.h"
#include "support/files.h"
#include "support/processes.h"
#include "support/shared_objects.h"
#include <gtest/gtest.h>
#include <cstdio>

using namespace kt;

namespace {

enum class Beside { NoLibrary, Fake, FakeWithoutExport };

Beside WhatIsBeside()
{
    std::string dir = ExeDir();
    std::string folder = dir.substr(dir.find_last_of('\\') + 1);
    if (folder == "sti_fake")
        return Beside::Fake;
    if (folder == "sti_fake_noexport")
        return Beside::FakeWithoutExport;
    return Beside::NoLibrary;
}

// What the fake is handed for "Scan Desk" at C:\Apps\Scan\scan.exe.
constexpr char kRegistered[] = "register Scan Desk|C:\\Apps\\Scan\\kvbenrol.exe Scan Desk#";

std::string Hex(const void* p)
{
    char text[16];
    std::snprintf(text, sizeof text, "%lx", static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(p)));
    return text;
}

// The fake's record of one case, and the failure it is to inject.
class FakeService : public testing::Test {
protected:
    void SetUp() override
    {
        log_ = TempPath("sti");
        SetEnvironmentVariableA("KVB_STI_LOG", log_.c_str());
        WriteDb(InitialDb());
        ResetLaunchEvent();   // no launch pending: every "ScannerButton" is the service path's
    }
    void TearDown() override
    {
        SetEnvironmentVariableA("KVB_STI_LOG", nullptr);
        SetEnvironmentVariableA("KVB_STI_FAIL", nullptr);
        DeleteIfPresent(log_);
    }
    void Fail(const char* call) { SetEnvironmentVariableA("KVB_STI_FAIL", call); }
    std::vector<std::string> TakeLog()
    {
        auto lines = ReadLines(log_);
        DeleteIfPresent(log_);
        return lines;
    }
    // The line the fake writes for a creation by this program on a thread of that apartment.
    static std::string Created(const char* apartment)
    {
        return "create " + Hex(GetModuleHandleA(nullptr)) + " 2 0 " + apartment;
    }

    std::string log_;
};

TEST_F(FakeService, EachCallLoadsCreatesCallsReleasesAndUnloads)
{
    struct Case {
        const char* name;
        Beside where;
        const char* fail;
        std::vector<std::string> log;
        int told;
    } cases[] = {
        {"the service takes it", Beside::Fake, "", {"attach", Created("sta"), kRegistered, "release 0", "detach"}, 1},
        {"the service rejects it", Beside::Fake, "register",
         {"attach", Created("sta"), kRegistered, "release 0", "detach"}, 1},
        {"no interface is created", Beside::Fake, "create", {"attach", Created("sta"), "detach"}, 0},
        {"the library has no StiCreateInstance", Beside::FakeWithoutExport, "", {"attach", "detach"}, 0},
        {"there is no library to load", Beside::NoLibrary, "", {}, 0},
    };
    const Beside here = WhatIsBeside();
    Listener window({"ScannerButton"});
    ASSERT_TRUE(window.ready());
    int told = 0, ran = 0;
    for (const auto& c : cases) {
        if (c.where != here)
            continue;
        SCOPED_TRACE(c.name);
        ++ran;
        Fail(c.fail);
        EXPECT_NE(RegisterLaunchApp(window.window(), "Scan Desk", "C:\\Apps\\Scan\\scan.exe", 0), 0u);
        EXPECT_EQ(TakeLog(), c.log);
        EXPECT_EQ(GetModuleHandleA("sti.dll"), nullptr) << "unloaded again";
        told += c.told;
        EXPECT_TRUE(WaitUntil([&] { return window.Count("ScannerButton") >= told; }, 5000));
    }
    window.Stop();
    EXPECT_GT(ran, 0);
    EXPECT_EQ(window.Count("ScannerButton"), told) << "told only when an interface was created";
}

TEST_F(FakeService, RemovalPassesOnlyTheName)
{
    if (WhatIsBeside() != Beside::Fake)
        GTEST_SKIP() << "needs the recording fake beside the program";
    EXPECT_TRUE(UnregisterLaunchApp("Scan Desk"));
    std::vector<std::string> want = {"attach", Created("sta"), "unregister Scan Desk", "release 0", "detach"};
    EXPECT_EQ(TakeLog(), want);
}

// The thread's COM state before a call, and what must hold after it. Each case runs on
// a thread of its own.
struct ComCase {
    const char* name;
    DWORD before;                // how the thread enters COM first; ~0u: not at all
    const char* apartment;       // the fake sees the call in this apartment
    HRESULT mtaAfter;            // CoInitializeEx(MTA) right after the call
    int ownInits;                // how many of the thread's COM references are its own
};

struct ComRun {
    const ComCase* c;
    HRESULT mtaAfter = E_UNEXPECTED;
    HRESULT mtaAtEnd = E_UNEXPECTED;   // after the thread gave back its own references
};

DWORD WINAPI RunComCase(LPVOID arg)
{
    auto* run = static_cast<ComRun*>(arg);
    if (run->c->before != ~0u)
        CoInitializeEx(nullptr, run->c->before);
    InstallLaunchApp("Scan Desk", "C:\\Apps\\Scan\\scan.exe");
    run->mtaAfter = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (SUCCEEDED(run->mtaAfter))
        CoUninitialize();
    for (int i = 0; i < run->c->ownInits; ++i)
        CoUninitialize();
    // Nothing of the call's own initialisation may be left: the thread is free of COM now.
    run->mtaAtEnd = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (SUCCEEDED(run->mtaAtEnd))
        CoUninitialize();
    return 0;
}

TEST_F(FakeService, TheThreadLeavesTheCallInTheCOMStateItEntered)
{
    const ComCase cases[] = {
        {"no COM: the call initialises and uninitialises it", ~0u, "sta", S_OK, 0},
        {"already single-threaded: one more reference, given back", COINIT_APARTMENTTHREADED, "sta",
         RPC_E_CHANGED_MODE, 1},
        {"multithreaded: CoInitialize fails, the call goes on and uninitialises nothing",
         COINIT_MULTITHREADED, "mta", S_FALSE, 1},
    };
    const bool fake = WhatIsBeside() == Beside::Fake;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ComRun run;
        run.c = &c;
        HANDLE thread = CreateThread(nullptr, 0, RunComCase, &run, 0, nullptr);
        ASSERT_NE(thread, nullptr);
        ASSERT_EQ(WaitForSingleObject(thread, 15000), WAIT_OBJECT_0);
        CloseHandle(thread);
        EXPECT_EQ(run.mtaAfter, c.mtaAfter);
        EXPECT_EQ(run.mtaAtEnd, S_OK);
        auto log = TakeLog();
        if (fake) {
            std::vector<std::string> want = {"attach", Created(c.apartment), kRegistered, "release 0", "detach"};
            EXPECT_EQ(log, want);
        }
    }
}

} // namespace
