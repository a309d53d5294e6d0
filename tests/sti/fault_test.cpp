// SPDX-License-Identifier: MIT
// The still-image registration when the service library misbehaves. This program runs
// with WINEDLLOVERRIDES=sti=n, so the only "sti.dll" it can load is one beside it:
// in the build's own folder there is none, in "sti_fake" a recording fake, and in
// "sti_fake_noexport" the same fake without its StiCreateInstance export. The library,
// once loaded, stays loaded until the process ends: the fake's "attach" and "detach"
// are looked at once per process, by a second copy of the program.
#include "kvbreg32.h"
#include "support/files.h"
#include "support/links.h"
#include "support/processes.h"
#include "support/shared_objects.h"
#include "support/test_main.h"
#include <gtest/gtest.h>
#include <algorithm>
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
        if (WhatIsBeside() == Beside::NoLibrary && !UnderWine())
            GTEST_SKIP() << "Windows always has System32\\sti.dll: only Wine's override sti=n leaves the library "
                            "nothing to load";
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
    // What one call did with the service, without the library's load: the library loaded
    // by an earlier call stays, and is never unloaded while this process runs.
    std::vector<std::string> TakeCallLog()
    {
        auto lines = TakeLog();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "detach"), 0) << "the library stays loaded";
        lines.erase(std::remove(lines.begin(), lines.end(), "attach"), lines.end());
        return lines;
    }
    // The line the fake writes for a creation by this program on a thread of that apartment.
    static std::string Created(const char* apartment)
    {
        return "create " + Hex(GetModuleHandleA(nullptr)) + " 2 0 " + apartment;
    }

    std::string log_;
};

TEST_F(FakeService, EachCallCreatesCallsAndReleasesWhileTheLibraryStays)
{
    struct Case {
        const char* name;
        Beside where;
        const char* fail;
        std::vector<std::string> log;
        int told;
    } cases[] = {
        {"the service takes it", Beside::Fake, "", {Created("sta"), kRegistered, "release 0"}, 1},
        {"the service rejects it", Beside::Fake, "register", {Created("sta"), kRegistered, "release 0"}, 1},
        {"no interface is created", Beside::Fake, "create", {Created("sta")}, 0},
        {"the library has no StiCreateInstance", Beside::FakeWithoutExport, "", {}, 0},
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
        EXPECT_EQ(TakeCallLog(), c.log);
        EXPECT_EQ(GetModuleHandleA("sti.dll") != nullptr, here != Beside::NoLibrary) << "kept once loaded";
        told += c.told;
        EXPECT_TRUE(WaitUntil([&] { return window.Count("ScannerButton") >= told; }, 5000));
    }
    window.Stop();
    EXPECT_GT(ran, 0);
    EXPECT_EQ(window.Count("ScannerButton"), told) << "told only when an interface was created";
}

// A second copy of the program: its registrations and removal, then its end.
KT_CHILD(calls)
{
    (void)argc; (void)argv;
    for (int i = 0; i < 3; ++i)
        InstallLaunchApp("Scan Desk", "C:\\Apps\\Scan\\scan.exe");
    UnregisterLaunchApp("Scan Desk");
    return 0;
}

TEST_F(FakeService, TheLibraryIsLoadedOnceAndGoesWithTheProcess)
{
    const std::string call[] = {Created("sta"), kRegistered, "release 0"};
    struct Case {
        const char* name;
        Beside where;
        const char* fail;
        std::vector<std::string> log;
    } cases[] = {
        {"the service takes them", Beside::Fake, "",
         {"attach", call[0], call[1], call[2], call[0], call[1], call[2], call[0], call[1], call[2], Created("sta"),
          "unregister Scan Desk", "release 0", "detach"}},
        {"no interface is created", Beside::Fake, "create",
         {"attach", Created("sta"), Created("sta"), Created("sta"), Created("sta"), "detach"}},
        {"the library has no StiCreateInstance", Beside::FakeWithoutExport, "", {"attach", "detach"}},
        {"there is no library to load", Beside::NoLibrary, "", {}},
    };
    const Beside here = WhatIsBeside();
    for (const auto& c : cases) {
        if (c.where != here)
            continue;
        SCOPED_TRACE(c.name);
        Fail(c.fail);
        ASSERT_EQ(RunSelf("calls"), 0u);
        // The child is this same program, at the same instance handle.
        EXPECT_EQ(TakeLog(), c.log);
    }
}

TEST_F(FakeService, TheUpdateEntersTheWholeListInOneSession)
{
    const char* names[] = {"Scan Desk", "Photo Tool", "Copier"};
    std::vector<RecordImage> records;
    for (const char* name : names)
        records.push_back({name, std::string("C:\\Apps\\") + name + "\\app.exe", 0, 0, 1});
    std::vector<std::string> registered;
    for (const char* name : names)
        registered.push_back(std::string("register ") + name + "|C:\\Apps\\" + name + "\\kvbenrol.exe " + name + "#");
    struct Case {
        const char* name;
        Beside where;
        const char* fail;
        std::vector<std::string> log;
    } cases[] = {
        {"one interface for every record", Beside::Fake, "",
         {Created("sta"), registered[0], registered[1], registered[2], "release 0"}},
        {"the service rejects each one", Beside::Fake, "register",
         {Created("sta"), registered[0], registered[1], registered[2], "release 0"}},
        {"no interface is created", Beside::Fake, "create", {Created("sta")}},
        {"the library has no StiCreateInstance", Beside::FakeWithoutExport, "", {}},
        {"there is no library to load", Beside::NoLibrary, "", {}},
    };
    const Beside here = WhatIsBeside();
    for (const auto& c : cases) {
        if (c.where != here)
            continue;
        SCOPED_TRACE(c.name);
        Fail(c.fail);
        WriteDb(MakeDb(PrefsImage(), records));
        UpdateButtonSupport(nullptr, nullptr, nullptr, 0);
        EXPECT_EQ(TakeCallLog(), c.log);
    }
}

TEST_F(FakeService, RemovalPassesOnlyTheName)
{
    if (WhatIsBeside() != Beside::Fake)
        GTEST_SKIP() << "needs the recording fake beside the program";
    EXPECT_TRUE(UnregisterLaunchApp("Scan Desk"));
    std::vector<std::string> want = {Created("sta"), "unregister Scan Desk", "release 0"};
    EXPECT_EQ(TakeCallLog(), want);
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
        auto log = TakeCallLog();
        if (fake) {
            std::vector<std::string> want = {Created(c.apartment), kRegistered, "release 0"};
            EXPECT_EQ(log, want);
        }
    }
}

} // namespace
