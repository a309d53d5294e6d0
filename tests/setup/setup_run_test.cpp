// SPDX-License-Identifier: MIT
// The example installers (bin/setup: the NSIS installer and the Windows Installer package of
// this build's bitness) run as Windows runs them, silently, from a program of the
// application's bitness: each installs the scanning application, registers it and counts
// the shared DLL once in the SharedDLLs of its registry view (the 64-bit one for a 64-bit
// application), and its removal takes all of it away again. On Windows a repair of the
// package keeps the count at 1; Wine's msi adds one on each.
#include "support/dbimage.h"
#include "support/files.h"
#include "support/links.h"
#include "support/tool_run.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>
#include <optional>
#include <string>

using namespace kt;

namespace {

constexpr char kProduct[] = "Demo Scan";

std::string SystemDir()
{
    char dir[MAX_PATH] = {};
    GetSystemDirectoryA(dir, MAX_PATH);
    return dir;
}

// The system folder as a setup program of this bitness names it (SysWOW64 for a 32-bit
// one on 64-bit Windows), where a 32-bit program reaches it as System32.
std::string SharedName(const char* file)
{
#ifndef _WIN64
    char dir[MAX_PATH] = {};
    if (GetSystemWow64DirectoryA(dir, MAX_PATH))
        return std::string(dir) + "\\" + file;
#endif
    return SystemDir() + "\\" + file;
}

REGSAM View()
{
#ifdef _WIN64
    return KEY_WOW64_64KEY;
#else
    return KEY_WOW64_32KEY;
#endif
}

// The file's SharedDLLs count in this bitness's view; none when it has no value.
std::optional<DWORD> SharedCount(const char* file)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs", 0,
                      KEY_QUERY_VALUE | View(), &key) != ERROR_SUCCESS)
        return std::nullopt;
    const std::string want = SharedName(file);
    std::optional<DWORD> count;
    for (DWORD i = 0;; ++i) {
        char name[MAX_PATH * 2];
        DWORD nameLength = sizeof name, type = 0, value = 0, size = sizeof value;
        if (RegEnumValueA(key, i, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
            ERROR_SUCCESS)
            break;
        if (lstrcmpiA(name, want.c_str()) == 0 && type == REG_DWORD)
            count = value;
    }
    RegCloseKey(key);
    return count;
}

std::string InstallDir()
{
    char dir[MAX_PATH] = {};
    SHGetFolderPathA(nullptr, CSIDL_PROGRAM_FILES, nullptr, 0, dir);
    return std::string(dir) + "\\" + kProduct;
}

int RecordsNamed(const std::string& name, std::string* commandLine = nullptr)
{
    int n = 0;
    for (const auto& r : Parse(ReadDb()).records)
        if (r.name == name) {
            ++n;
            if (commandLine)
                *commandLine = r.path;
        }
    return n;
}

ToolResult Msiexec(const std::string& args)
{
    return RunTool(SystemDir() + "\\msiexec.exe", args + " /qn", 120000);
}

void ExpectInstalled()
{
    std::string line;
    EXPECT_EQ(RecordsNamed(kProduct, &line), 1);
    EXPECT_EQ(line.rfind("\"" + InstallDir() + "\\demoscan.exe\"", 0), 0u) << line;
    EXPECT_TRUE(FileExists(InstallDir() + "\\kvbenrol.exe"));
    EXPECT_TRUE(FileExists(SystemDir() + "\\kvbreg32.dll"));
    EXPECT_EQ(SharedCount("kvbreg32.dll"), std::optional<DWORD>(1)) << SharedName("kvbreg32.dll");
    EXPECT_EQ(SharedCount("kvbreg.exe"), std::optional<DWORD>(1));
}

void ExpectGone()
{
    EXPECT_EQ(RecordsNamed(kProduct), 0);
    EXPECT_FALSE(FileExists(InstallDir() + "\\demoscan.exe"));
    EXPECT_FALSE(FileExists(SystemDir() + "\\kvbreg32.dll"));
    EXPECT_EQ(SharedCount("kvbreg32.dll"), std::nullopt);
    EXPECT_EQ(SharedCount("kvbreg.exe"), std::nullopt);
}

class SetupRun : public testing::Test {
protected:
    void SetUp() override
    {
        if (!FileExists(Package()))
            GTEST_SKIP() << "no installers in " << ExeDir() << "\\setup";
        RemoveDb();
    }
    void TearDown() override { RemoveDb(); }
    static std::string Package() { return ExeDir() + "\\setup\\demo_scan.msi"; }
    static std::string Installer() { return ExeDir() + "\\setup\\demo_scan_setup.exe"; }
};

} // namespace

TEST_F(SetupRun, ThePackageInstallsCountsOnceAndGoes)
{
    ToolResult installed = Msiexec("/i \"" + Package() + "\"");
    ASSERT_EQ(installed.code, 0u) << installed.out << installed.err;
    ExpectInstalled();
    ToolResult removed = Msiexec("/x \"" + Package() + "\"");
    EXPECT_EQ(removed.code, 0u) << removed.out << removed.err;
    ExpectGone();
}

TEST_F(SetupRun, ARepairOfThePackageKeepsTheCountAtOne)
{
    if (UnderWine())
        GTEST_SKIP() << "Wine's msi adds one to a SharedDLLs count on each repair, where Windows counts a "
                        "product's component once";
    ASSERT_EQ(Msiexec("/i \"" + Package() + "\"").code, 0u);
    ToolResult repaired = Msiexec("/i \"" + Package() + "\" REINSTALL=ALL REINSTALLMODE=vomus");
    EXPECT_EQ(repaired.code, 0u) << repaired.out << repaired.err;
    ExpectInstalled();
    EXPECT_EQ(Msiexec("/x \"" + Package() + "\"").code, 0u);
    ExpectGone();
}

TEST_F(SetupRun, TheNsisInstallerInstallsCountsOnceAndItsUninstallerRemoves)
{
    ToolResult installed = RunTool(Installer(), "/S", 120000);
    ASSERT_EQ(installed.code, 0u) << installed.out << installed.err;
    ExpectInstalled();
    // _?= keeps the uninstaller in its folder, so that it is waited for; the folder runs to
    // the end of the command line, unquoted. Running in place, it cannot delete itself.
    const std::string uninstaller = InstallDir() + "\\uninstall.exe";
    ToolResult removed = RunTool(uninstaller, "/S _?=" + InstallDir(), 120000);
    EXPECT_EQ(removed.code, 0u) << removed.out << removed.err;
    DeleteFileA(uninstaller.c_str());
    RemoveDirectoryA(InstallDir().c_str());
    ExpectGone();
}
