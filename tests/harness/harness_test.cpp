// The main every test program shares: a program whose tests leave a thread running fails,
// however its tests went; one whose tests used GoogleTest's per-thread data (a
// SCOPED_TRACE) ends with its main thread alone.
#include "support/tool_run.h"
#include "support/files.h"
#include <gtest/gtest.h>

namespace {

DWORD WINAPI SleepLong(LPVOID)
{
    Sleep(60000);
    return 0;
}

// Run only in a copy of this program, by the test below.
TEST(HarnessChild, DISABLED_LeavesAThreadRunning)
{
    HANDLE thread = CreateThread(nullptr, 0, SleepLong, nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    CloseHandle(thread);
}

TEST(HarnessChild, DISABLED_TracesAndEnds)
{
    SCOPED_TRACE("a trace of the tests' thread");
    EXPECT_TRUE(true);
}

TEST(Harness, AProgramEndsWithItsMainThreadAlone)
{
    struct Case { const char* test; DWORD code; bool saysThreadLeft; } cases[] = {
        {"DISABLED_LeavesAThreadRunning", 1, true},
        {"DISABLED_TracesAndEnds", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.test);
        kt::ToolResult r = kt::RunTool(kt::ExePath(), std::string("--gtest_also_run_disabled_tests "
                                                                  "--gtest_filter=HarnessChild.") + c.test);
        EXPECT_TRUE(kt::Has(r.out, "[  PASSED  ] 1 test")) << r.out;
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_EQ(kt::Has(r.err, "still running"), c.saysThreadLeft) << r.err;
    }
}

} // namespace
