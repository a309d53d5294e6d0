// SPDX-License-Identifier: MIT
// Shortcut paths in a multibyte ANSI code page, where a path short in characters is long
// in bytes. This program runs with a Japanese locale, so its ANSI code page is 932.
#include "setup.h"
#include "shortcuts.h"
#include "support/files.h"
#include "update_run.h"
#include <gtest/gtest.h>
#include <shlobj.h>

using namespace kt;

namespace {

std::string Ansi(const std::wstring& wide)
{
    int n = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string text(n, '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, &text[0], n, nullptr, nullptr);
    text.resize(n - 1);
    return text;
}

TEST(StartMenuSweepCodePage, AShortcutPathMustFitIn260Bytes)
{
    ASSERT_EQ(GetACP(), 932u);
    // Sixty katakana letters: sixty characters, a hundred and twenty bytes.
    const std::string folder = "kvbt " + Ansi(std::wstring(60, L'\x30C6'));
    struct Case {
        size_t bytes;   // the shortcut's path in the ANSI code page, without its NUL
        bool deleted;
    } cases[] = {{259, true}, {260, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        CaseSetup setup;
        std::string above = ShellFolder(CSIDL_STARTUP) + "\\" + folder + "\\";
        ASSERT_LT(above.size() + 8, c.bytes);
        std::string name = std::string(c.bytes - above.size() - 4, 'm') + ".lnk";
        std::string program = setup.Program("kvbwatch.exe");
        std::string link = setup.Shortcut(CSIDL_STARTUP, folder + "\\" + name, program);
        ASSERT_EQ(link.size(), c.bytes);
        ASSERT_EQ(ShortcutTarget(link), program);

        ASSERT_TRUE(RunDirect().finished);
        EXPECT_EQ(kt::FileExists(link), !c.deleted);
        EXPECT_FALSE(kt::FileExists(program)) << "the target goes either way";
    }
}

} // namespace
