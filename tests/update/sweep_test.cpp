// SPDX-License-Identifier: MIT
// The Start menu sweep where something stands in its way.
#include "setup.h"
#include "shortcuts.h"
#include "support/files.h"
#include "update_run.h"
#include <gtest/gtest.h>
#include <shlobj.h>

using namespace kt;

namespace {

TEST(StartMenuSweep, AShortcutGoesEvenWhenItsTargetCannotBeDeleted)
{
    // Declared before the handle is opened and destroyed after it is closed, so the cleanup can
    // delete the program.
    CaseSetup setup;
    std::string program = setup.Program("kvbwatch.exe");
    std::string link = setup.Shortcut(CSIDL_STARTUP, "kvbt Button Manager.lnk", program);
    ASSERT_FALSE(link.empty());
    // Open without FILE_SHARE_DELETE: no one can delete it while this handle lives.
    HANDLE held = CreateFileA(program.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);

    bool finished = RunDirect().finished;
    // Both files are looked at while the handle is still open, and the checks wait until it is
    // closed: a failed ASSERT returns from the test at once and would leave the program held.
    bool linkLeft = kt::FileExists(link), programLeft = kt::FileExists(program);
    CloseHandle(held);
    ASSERT_TRUE(finished);
    EXPECT_FALSE(linkLeft);
    EXPECT_TRUE(programLeft);
}

// One Start menu at a time is pointed at a path that does not exist. Its shortcut and program must
// survive the update, while those of the other must go.
TEST(StartMenuSweep, AStartMenuThatCannotBeFoundLeavesTheOtherSwept)
{
    struct Case {
        const char* name;
        HKEY root;
        const char* folderValue;   // the shell folder value that locates it
        int csidl;
    } cases[] = {
        {"the user's Start menu", HKEY_CURRENT_USER, "Start Menu", CSIDL_STARTMENU},
        {"the common Start menu", HKEY_LOCAL_MACHINE, "Common Start Menu", CSIDL_COMMON_STARTMENU},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A setup for each round: its end brings the redirected folder values back before the next
        // round redirects the other Start menu.
        CaseSetup setup;
        std::string userProgram = setup.Program("kvbwatch.exe");
        std::string userLink = setup.Shortcut(CSIDL_STARTUP, "kvbt Button Manager.lnk", userProgram);
        std::string commonProgram = setup.Program("kvbwatch.exe");
        std::string commonLink =
            setup.Shortcut(CSIDL_COMMON_STARTMENU, "Programs\\kvbt Group\\Sub\\Button Manager.lnk", commonProgram);
        ASSERT_FALSE(userLink.empty() || commonLink.empty());
        // The shortcuts are in place by now. Shortcut asks the shell where the folder is, so after
        // the redirection it could not put them in the real one.
        std::string nowhere = kt::TempPath("nostartmenu");
        ASSERT_TRUE(setup.Value(c.root, kUserShellFolders, c.folderValue, {REG_EXPAND_SZ, nowhere}));
        // Both keys get the missing path, so that neither still names the real folder. The check
        // below proves that the shell has lost it; otherwise the sweep could reach the links and
        // the round would test nothing.
        ASSERT_TRUE(setup.Value(c.root, kShellFolders, c.folderValue, {REG_SZ, nowhere}));
        ASSERT_EQ(ShellFolder(c.csidl), "") << "the shell still finds it";

        ASSERT_TRUE(RunDirect().finished);
        // True in the first round: the user's link and program must still exist and the common
        // ones must not. In the second round it is false and all four expectations turn round.
        bool userLost = c.csidl == CSIDL_STARTMENU;
        EXPECT_EQ(kt::FileExists(userLink), userLost);
        EXPECT_EQ(kt::FileExists(userProgram), userLost);
        EXPECT_EQ(kt::FileExists(commonLink), !userLost);
        EXPECT_EQ(kt::FileExists(commonProgram), !userLost);
    }
}

} // namespace
