// SPDX-License-Identifier: MIT
// The registration calls as an application makes them: what they store, what they
// refuse, and IsAppAlone.
#include "kvbreg32.h"
#include "support/files.h"
#include "support/processes.h"
#include "support/same_db.h"
#include "support/shared_objects.h"
#include "support/still_image_list.h"
#include "support/windows.h"
#include <gtest/gtest.h>
#include <cstring>

using namespace kt;

namespace {

// What the calls enter into the still-image launch list is the business of its own
// tests; here it is only cleared away after each.
class RegistrationCalls : public testing::Test {
protected:
    void TearDown() override { ClearLaunchList(); }
};

TEST_F(RegistrationCalls, InstallAndRegisterStoreTheirRecords)
{
    RemoveDb();
    Listener app({});   // a live window of another process
    ASSERT_TRUE(app.ready());
    const uint32_t wnd = WindowValue(app.window());
    PrefsImage prefs;
    prefs.defaultApp = 0;
    prefs.firstTimeFlag = 1;

    EXPECT_EQ(InstallLaunchApp("Scan Desk", "C:\\Apps\\Scan\\scan.exe"), ScannerButton());
    EXPECT_TRUE(SameDb(ReadDb(), MakeDb(prefs, {{"Scan Desk", "C:\\Apps\\Scan\\scan.exe", 0, 0, 1}})));

    EXPECT_EQ(RegisterLaunchApp(app.window(), "SCAN DESK", "C:\\Apps\\scan.exe", 0xDEADBEEF), ScannerButton());
    // The stored name keeps its letter case; the end of the longer path stays behind the new NUL.
    Bytes registered = MakeDb(prefs, {{"Scan Desk", "C:\\Apps\\scan.exe", wnd, 0, 0}});
    const char rest[] = "\0.exe";
    std::memcpy(&registered[kHeader + kRecPath + 16], rest, 5);
    EXPECT_TRUE(SameDb(ReadDb(), registered));

    EXPECT_EQ(InstallLaunchApp("scan desk", "C:\\Apps\\Scan\\scan.exe"), ScannerButton());
    EXPECT_TRUE(SameDb(ReadDb(), MakeDb(prefs, {{"Scan Desk", "C:\\Apps\\Scan\\scan.exe", 0, 0, 1}})));
}

TEST_F(RegistrationCalls, LongTextIsStoredShortened)
{
    struct Case { size_t nameChars, pathChars, storedName, storedPath; } cases[] = {
        {79, 255, 79, 255}, {80, 256, 79, 255}, {100, 300, 79, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.nameChars) + " and " + std::to_string(c.pathChars) + " characters");
        WriteDb(InitialDb());
        std::string name(c.nameChars, 'n'), path(c.pathChars, 'p');
        EXPECT_EQ(InstallLaunchApp(name.c_str(), path.c_str()), ScannerButton());
        PrefsImage prefs;
        prefs.defaultApp = 0;
        prefs.firstTimeFlag = 1;
        const RecordImage stored = {name.substr(0, c.storedName), path.substr(0, c.storedPath), 0, 0, 1};
        EXPECT_TRUE(SameDb(ReadDb(), MakeDb(prefs, {stored})));
    }
}

TEST_F(RegistrationCalls, RefusedCallsChangeNothing)
{
    Listener other({"NewRegistry", "ScannerButton"});
    ASSERT_TRUE(other.ready());
    const HWND gone = DestroyedWindow();
    struct Case { const char* name; UINT (*call)(HWND live, HWND gone); } cases[] = {
        {"Install without a name", [](HWND, HWND) { return InstallLaunchApp(nullptr, "C:\\scan.exe"); }},
        {"Install without a command line", [](HWND, HWND) { return InstallLaunchApp("Scan Desk", nullptr); }},
        {"Register without a window",
         [](HWND, HWND) { return RegisterLaunchApp(nullptr, "Scan Desk", "C:\\scan.exe", 0); }},
        {"Register with a destroyed window",
         [](HWND, HWND gone) { return RegisterLaunchApp(gone, "Scan Desk", "C:\\scan.exe", 0); }},
        {"Register without a name",
         [](HWND live, HWND) { return RegisterLaunchApp(live, nullptr, "C:\\scan.exe", 0); }},
        {"Register without a command line",
         [](HWND live, HWND) { return RegisterLaunchApp(live, "Scan Desk", nullptr, 0); }},
        {"IsAppAlone without a command line", [](HWND, HWND) { return static_cast<UINT>(IsAppAlone(nullptr)); }},
    };
    PrefsImage prefs;
    prefs.defaultApp = -1;   // a call that got as far as the default application would change it
    const Bytes before = MakeDb(prefs, {{"Scan Desk", "C:\\scan.exe"}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteDb(before);
        EXPECT_EQ(c.call(other.window(), gone), 0u);
        EXPECT_TRUE(SameDb(ReadDb(), before));
    }
    other.Stop();
    EXPECT_TRUE(other.Received().empty()) << "nothing announced, nothing told";
}

TEST_F(RegistrationCalls, UnregisterWithoutANameStillNormalisesTheDefault)
{
    Bytes before = MakeDb(PrefsImage{}, {{"Scan Desk", "C:\\scan.exe"}});
    WriteDb(before);
    EXPECT_FALSE(UnregisterLaunchApp(nullptr));
    PutWord(before, kOffDefault, 0);
    EXPECT_TRUE(SameDb(ReadDb(), before));
}

// The default is kept within the records first and only then compared with the records
// removed: one past the end becomes the first record, which the removal of that record clears.
TEST_F(RegistrationCalls, UnregisterNormalisesTheDefaultBeforeItRemoves)
{
    struct Case { const char* name; int16_t defaultApp; const char* remove; int16_t after; } cases[] = {
        {"past the end, the first record goes", 7, "Alpha", -1},
        {"past the end, another record goes", 7, "Beta", 0},
        {"none, the first record goes", -1, "Alpha", -1},
        {"within the records, another goes", 2, "Alpha", 2},
        {"within the records, its own goes", 1, "Beta", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PrefsImage prefs;
        prefs.defaultApp = c.defaultApp;
        WriteDb(MakeDb(prefs, {{"Alpha", "C:\\a.exe"}, {"Beta", "C:\\b.exe"}, {"Gamma", "C:\\g.exe"}}));
        EXPECT_TRUE(UnregisterLaunchApp(c.remove));
        EXPECT_EQ(static_cast<int16_t>(Word(ReadDb(), kOffDefault)), c.after);
        EXPECT_EQ(Parse(ReadDb()).records.size(), 2u);
    }
}

TEST_F(RegistrationCalls, InstallIsRefusedWhenTheCountIsFull)
{
    PrefsImage prefs;
    prefs.defaultApp = 0;
    const Bytes full = MakeDb(prefs, {{"Scan Desk", "C:\\scan.exe"}}, 65535);
    WriteDb(full);
    EXPECT_EQ(InstallLaunchApp("Photo Tool", "C:\\photo.exe"), 0u);
    EXPECT_TRUE(SameDb(ReadDb(), full));
    EXPECT_EQ(InstallLaunchApp("Scan Desk", "C:\\scan.exe"), ScannerButton()) << "an update still fits";
    EXPECT_TRUE(SameDb(ReadDb(), MakeDb(prefs, {{"Scan Desk", "C:\\scan.exe", 0, 0, 1}}, 65535)));
}

// A registration that was not stored is entered nowhere else: not into the still-image
// launch list, not announced, and it takes no press from the launch hand-over.
TEST_F(RegistrationCalls, ARecordNotStoredIsAnnouncedAndEnteredNowhere)
{
    PrefsImage prefs;
    prefs.defaultApp = 0;
    const Bytes full = MakeDb(prefs, {{"Scan Desk", "C:\\scan.exe"}}, 65535);
    WriteDb(full);
    ClearLaunchList();
    Listener other({"NewRegistry", "ScannerButton"});
    ASSERT_TRUE(other.ready());
    HANDLE launched = OpenEventA(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE, KVBREG32_LAUNCH_EVENT);
    ASSERT_NE(launched, nullptr);
    SetEvent(launched);   // a press is waiting for the next application to register

    EXPECT_EQ(InstallLaunchApp("Photo Tool", "C:\\Apps\\photo.exe"), 0u);
    EXPECT_EQ(RegisterLaunchApp(other.window(), "Late Tool", "C:\\Apps\\late.exe", 0), 0u);
    EXPECT_TRUE(SameDb(ReadDb(), full));
    LaunchList list = ReadLaunchList();
    EXPECT_EQ(list.count("Photo Tool"), 0u) << "entered into the still-image launch list";
    EXPECT_EQ(list.count("Late Tool"), 0u) << "entered into the still-image launch list";
    EXPECT_EQ(WaitForSingleObject(launched, 0), WAIT_OBJECT_0) << "the waiting press was taken";
    ResetEvent(launched);
    CloseHandle(launched);
    other.Stop();
    EXPECT_TRUE(other.Received().empty()) << "nothing announced, nothing told";
}

TEST(IsAppAlone, OnlyTheOneRecordWithExactlyThatCommandLine)
{
    const std::string full(260, 'a');   // a path that fills its field, without a NUL
    Bytes filled = MakeDb(PrefsImage{}, {{"Scan Desk", ""}});
    for (size_t i = 0; i < 260; ++i)
        filled[kHeader + kRecPath + i] = 'a';
    const RecordImage scan = {"Scan Desk", "C:\\Apps\\scan.exe"};
    const Bytes one = MakeDb(PrefsImage{}, {scan});
    struct Case { const char* name; Bytes file; std::string arg; BOOL alone; } cases[] = {
        {"the only record", one, "C:\\Apps\\scan.exe", TRUE},
        {"other letter case", one, "C:\\APPS\\scan.exe", FALSE},
        {"a second record", MakeDb(PrefsImage{}, {scan, {"Other", "o.exe"}}), "C:\\Apps\\scan.exe", FALSE},
        {"no records", InitialDb(), "", FALSE},
        {"the name is not the command line", one, "Scan Desk", FALSE},
        {"a path that fills its field", filled, full, TRUE},
        {"longer than the field", filled, full + "a", FALSE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteDb(c.file);
        EXPECT_EQ(IsAppAlone(c.arg.c_str()), c.alone);
        EXPECT_TRUE(SameDb(ReadDb(), c.file));
    }
}

} // namespace
