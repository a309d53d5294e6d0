// SPDX-License-Identifier: MIT
// What the registration calls tell other processes: "NewRegistry" to every top-level
// window, and "ScannerButton" to the window that takes over a launch by button.
#include "kvbreg32.h"
#include "support/era.h"
#include "support/files.h"
#include "support/processes.h"
#include "support/shared_objects.h"
#include "support/still_image_list.h"
#include "support/test_main.h"
#include <gtest/gtest.h>

using namespace kt;

namespace {

// Listens for the window messages that registration calls send, and compares what arrived with
// what each call should cause. The fixture gives every test a freshly written database and an
// unsignalled launch event, which is the state shared with the child process. That child sets the
// event as a launch would; the first registration afterwards clears it and tells its window, and a
// second one finds nothing left to take.
class RegistrationNotice : public testing::Test {
protected:
    void SetUp() override
    {
        WriteDb(InitialDb());
        // Opened, not created, so the assertion below fails unless the event already exists. The
        // tests need one right to wait on it and the other to reset it.
        launched_ = OpenEventA(SYNCHRONIZE | EVENT_MODIFY_STATE, FALSE, kLaunchEventName);
        ASSERT_NE(launched_, nullptr);
        // A signal left over from earlier would be taken by this test's first registration.
        ResetEvent(launched_);
    }
    void TearDown() override
    {
        // googletest runs TearDown even when the assertion in SetUp failed, so the handle can be
        // null here.
        if (launched_)
            CloseHandle(launched_);
        ClearLaunchList();
    }
    HANDLE launched_ = nullptr;
};

// Keeps arrival order and duplicates, so comparing the result with a list also checks how often
// the message came.
std::vector<std::pair<std::string, UINT_PTR>> Only(const Listener& l, const std::string& message)
{
    std::vector<std::pair<std::string, UINT_PTR>> got;
    for (const auto& m : l.Received())
        if (m.first == message)
            got.push_back(m);
    return got;
}

} // namespace

// The launch dispatch's part of a hand-over, from another process.
KT_CHILD(signal_launch)
{
    (void)argc; (void)argv;
    // The exit code tells the failures apart: 2 when the event cannot be opened, 3 when it cannot
    // be set.
    HANDLE event = OpenEventA(EVENT_MODIFY_STATE, FALSE, kLaunchEventName);
    if (!event)
        return 2;
    BOOL set = SetEvent(event);
    CloseHandle(event);
    return set ? 0 : 3;
}

namespace {

TEST_F(RegistrationNotice, EveryStoreWithAWindowIsAnnouncedOnce)
{
    Listener app({"NewRegistry"}), other({"NewRegistry"});
    ASSERT_TRUE(app.ready() && other.ready());
    const UINT_PTR wnd = reinterpret_cast<UINT_PTR>(app.window());

    EXPECT_NE(RegisterLaunchApp(app.window(), "Scan Desk", "C:\\Apps\\scan.exe", 0), 0u);   // new
    EXPECT_NE(RegisterLaunchApp(app.window(), "Scan Desk", "C:\\Apps\\scan.exe", 0), 0u);   // update
    EXPECT_NE(InstallLaunchApp("Photo Tool", "C:\\Photo\\photo.exe"), 0u);                  // no window
    app.Stop();
    other.Stop();
    // Three calls succeed but only two entries are expected, because the installation passes no
    // window. Both listeners must record the window of app, the registering one, as the value.
    const std::vector<std::pair<std::string, UINT_PTR>> twice = {{"NewRegistry", wnd}, {"NewRegistry", wnd}};
    EXPECT_EQ(Only(app, "NewRegistry"), twice);
    EXPECT_EQ(Only(other, "NewRegistry"), twice) << "a window of another process hears it too";
}

TEST_F(RegistrationNotice, TheFirstRegistrationAfterALaunchTakesThePress)
{
    // In the still-image era the service path tells the registering window on every call too.
    const int fromService = TestRunsInStillImageEra() ? 1 : 0;
    Listener app({"ScannerButton"});
    ASSERT_TRUE(app.ready());
    ASSERT_EQ(RunSelf("signal_launch"), 0u);
    // A zero timeout only looks at the state. This relies on a manual-reset event: an auto-reset
    // one would be cleared by the look, leaving the registration nothing to take.
    ASSERT_EQ(WaitForSingleObject(launched_, 0), WAIT_OBJECT_0);

    EXPECT_NE(RegisterLaunchApp(app.window(), "Scan Desk", "C:\\Apps\\scan.exe", 0), 0u);
    EXPECT_EQ(WaitForSingleObject(launched_, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "the hand-over is taken";
    // Outside the still-image era the totals are 1 after the first call and 1 after the second;
    // within it they are 2 and 3.
    const int first = 1 + fromService;
    // Only a lower bound can be awaited while messages may still arrive; the exact count is
    // checked once the listener has stopped.
    EXPECT_TRUE(WaitUntil([&] { return app.Count("ScannerButton") >= first; }, 5000));

    EXPECT_NE(RegisterLaunchApp(app.window(), "Scan Desk", "C:\\Apps\\scan.exe", 0), 0u);
    app.Stop();
    EXPECT_EQ(app.Count("ScannerButton"), first + fromService) << "the second registration takes no press";
    for (const auto& m : app.Received())
        EXPECT_EQ(m.second, 0u);
}

} // namespace
