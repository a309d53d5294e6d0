// SPDX-License-Identifier: MIT
// The main every test program shares: a program whose tests leave a thread running fails,
// however its tests went; one whose tests used GoogleTest's per-thread data (a
// SCOPED_TRACE) ends with its main thread alone. And the way Wine starts the tests' own
// 64-bit children.
#include "support/test_main.h"
#include "support/tool_run.h"
#include "support/files.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include <vector>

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

#ifdef _WIN64
// A Unix file's contents, read through the Z: drive.
std::string UnixFileText(const std::string& path)
{
    const kt::Bytes bytes = kt::ReadFileBytes("Z:" + path);
    return std::string(bytes.begin(), bytes.end());
}

// Prints the lines of this process's Unix memory map that name a file of Wine's loader.
// Wine opens a file in its server, so /proc/self would be the server's: the process is
// found instead by the token on its command line (argv[0]).
KT_CHILD(loader_image)
{
    if (argc < 1)
        return 2;
    const std::string token = argv[0];
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA("Z:\\proc\\*", &entry);
    if (find == INVALID_HANDLE_VALUE)
        return 3;
    std::vector<std::string> maps;
    do {
        const std::string pid = entry.cFileName;
        if (pid.find_first_not_of("0123456789") == std::string::npos &&
            kt::Has(UnixFileText("/proc/" + pid + "/cmdline"), token))
            maps = kt::ReadLines("Z:/proc/" + pid + "/maps");
    } while (maps.empty() && FindNextFileA(find, &entry));
    FindClose(find);
    if (maps.empty())
        return 4;
    for (const std::string& line : maps) {
        if (kt::Has(line, "/lib/wine/"))
            std::printf("%s\n", line.c_str());
    }
    return 0;
}

// Wine's 64-bit loader started without its preloader claims the address of the shared
// user data (0x7ffe0000) only after the C heap has been placed, at random within 1 GB
// above the loader: about one 64-bit start in 10,000 then finds the heap there and ends
// before the program runs, and CreateProcess fails with error 1359. The preloader claims
// the address before anything else is mapped. A child started as the tests start theirs
// runs from the preloader's image.
TEST(Harness, ASixtyFourBitChildRunsFromWinesPreloader)
{
    const std::string token =
        "kvbt_loader_" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(GetTickCount());
    kt::ToolResult r = kt::RunTool(kt::ExePath(), "--child loader_image " + token);
    ASSERT_EQ(r.code, 0u) << "the child found no memory map of its own: " << r.err;
    EXPECT_TRUE(kt::Has(r.out, "/wine64-preloader"))
        << "the child's loader files (install wine64-preloader, as scripts/install-deps.sh does):\n"
        << r.out;
}
#endif

} // namespace
