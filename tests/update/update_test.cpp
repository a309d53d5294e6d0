// SPDX-License-Identifier: MIT
// The whole update, run the ways a machine runs it: through rundll32 in and outside the
// still-image era, and by a direct call.
#include "legacy_install.h"
#include "stand_in_manager.h"
#include "support/era.h"
#include "support/files.h"
#include "support/same_db.h"
#include "support/still_image_list.h"
#include "update_run.h"
#include <gtest/gtest.h>
#include <functional>

using namespace kt;

namespace {

struct App {
    std::string name, path, enrolCommand;
};

std::vector<App> Apps()
{
    return {
        {"Scan Desk", "C:\\Apps\\Scan\\scan.exe", "C:\\Apps\\Scan\\kvbenrol.exe Scan Desk#"},
        {"Photo Tool", "C:\\Program Files\\Photo Tool\\photo.exe /button",
         "C:\\Program Files\\Photo Tool\\kvbenrol.exe Photo Tool#"},
        // A name that fills its field, with no NUL after it.
        {std::string(128, 'N'), "D:\\Long\\long.exe", "D:\\Long\\kvbenrol.exe " + std::string(128, 'N') + "#"},
    };
}

TEST(ButtonSupportUpdate, MovesTheMachineFromTheLegacyManager)
{
    struct Case {
        const char* name;
        std::function<UpdateRun()> run;
        bool era;
    } cases[] = {
        {"rundll32 in the still-image era", [] { return RunThroughRundll32("winxp"); }, true},
        {"rundll32 before the still-image era", [] { return RunThroughRundll32("nt40"); }, false},
        {"direct call with zero arguments", [] { return RunDirect(); }, TestRunsInStillImageEra()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CaseSetup setup;
        std::vector<kt::RecordImage> records;
        for (const auto& a : Apps())
            records.push_back({a.name, a.path});
        setup.Database(records);
        LegacyInstall legacy = InstallLegacyManager(setup);
        ASSERT_EQ(legacy.faults, std::vector<std::string>{});
        // Two windows of the manager's class, each slow to go.
        StandInManager first(600), second(300);
        ASSERT_TRUE(first.ready() && second.ready());

        UpdateRun run = c.run();
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(FindWindowA("NimbrelClass", nullptr), nullptr) << "returned before the manager had gone";
        EXPECT_EQ(first.CloseRequests(), 1);
        EXPECT_EQ(second.CloseRequests(), 1);
        EXPECT_EQ(first.Exit(5000), 0u);
        EXPECT_EQ(second.Exit(5000), 0u);

        EXPECT_FALSE(ReadValue(HKEY_LOCAL_MACHINE, kRunKey, "kvbwatch", KEY_WOW64_32KEY));
        EXPECT_FALSE(ReadValue(HKEY_LOCAL_MACHINE, kRunKey, "kvbwatch", KEY_WOW64_64KEY));
        for (const auto& v : OtherRunValues()) {
            SCOPED_TRACE(v.name);
            auto now = ReadValue(v.root, kRunKey, v.name, v.view);
            EXPECT_TRUE(now && now->data == v.data);
        }
        for (const auto& path : legacy.removed)
            EXPECT_FALSE(kt::FileExists(path)) << path;
        for (const auto& path : legacy.kept)
            EXPECT_TRUE(kt::FileExists(path)) << path;

        for (const auto& a : Apps()) {
            SCOPED_TRACE(a.name);
            auto command = LaunchListEntry(a.name);
            ASSERT_EQ(command.has_value(), c.era);
            if (command) {
                // The service adds its own arguments after the registered command line.
                EXPECT_EQ(command->substr(0, a.enrolCommand.size()), a.enrolCommand);
                EXPECT_TRUE(command->size() == a.enrolCommand.size() || (*command)[a.enrolCommand.size()] == ' ')
                    << *command;
            }
        }
        EXPECT_TRUE(kt::SameDb(kt::ReadDb(), kt::MakeDb(kt::PrefsImage{}, records))) << "the database is only read";
    }
}

// A damaged file that counts far more records than it holds: only the records present,
// and only those with a name, are entered into the still-image service, at once.
TEST(ButtonSupportUpdate, RegistersOnlyTheNamedRecordsTheFileHolds)
{
    ASSERT_TRUE(TestRunsInStillImageEra());
    CaseSetup setup;
    setup.Database({{"Scan Desk", "C:\\Apps\\Scan\\scan.exe"}});
    kt::WriteDb(kt::MakeDb(kt::PrefsImage{}, {{"Scan Desk", "C:\\Apps\\Scan\\scan.exe"}, {"", "C:\\Apps\\x.exe"}},
                           32768));
    ForgetLaunchEntries({""});
    UpdateRun run = RunDirect(20000);
    ASSERT_TRUE(run.finished) << "entered the missing records one by one";
    EXPECT_LT(run.ms, 5000u);
    EXPECT_TRUE(LaunchListEntry("Scan Desk").has_value());
    EXPECT_FALSE(LaunchListEntry("").has_value()) << "a nameless entry was made";
    ForgetLaunchEntries({""});
}

} // namespace
