// SPDX-License-Identifier: MIT
// The pack's own test programs, run by the pack's test through the runner: one passes, one
// skips itself, and three change the database, the press log, what lies beside them and
// the launch list in both registry views, then fail, are killed, or hang with a child
// process of their own, so that the test sees each put back and the hang ended.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>

namespace {

const char* const kLaunchList = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\StillImage\\Registered Applications";

std::string WindowsFile(const char* name)
{
    char dir[MAX_PATH];
    GetWindowsDirectoryA(dir, MAX_PATH);
    return std::string(dir) + "\\" + name;
}

std::string Beside(const std::string& name)
{
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string p(path, n);
    return p.substr(0, p.find_last_of('\\') + 1) + name;
}

void ChangeView(REGSAM view)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kLaunchList, 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    const char added[] = "C:\\selftest\\kvbenrol.exe SelfTest#";
    RegSetValueExA(key, "SelfTest", 0, REG_SZ, reinterpret_cast<const BYTE*>(added), sizeof added);
    RegDeleteValueA(key, "Seed");
    const char changed[] = "changed";
    RegSetValueExA(key, "Seed2", 0, REG_SZ, reinterpret_cast<const BYTE*>(changed), sizeof changed);
    RegCloseKey(key);
}

void ChangeEverything()
{
    const std::string db = WindowsFile("AUTOLNCH.REG");
    SetFileAttributesA(db.c_str(), FILE_ATTRIBUTE_NORMAL);
    HANDLE h = CreateFileA(db.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD put = 0;
    WriteFile(h, "not the same", 12, &put, nullptr);
    CloseHandle(h);
    SetFileAttributesA(db.c_str(), FILE_ATTRIBUTE_READONLY);
    const std::string log = WindowsFile("AUTOLNCH.LOG");
    SetFileAttributesA(log.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(log.c_str());
    h = CreateFileA(WindowsFile("AUTOLNCH.0000abcd-00000001").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                    nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    ChangeView(KEY_WOW64_32KEY);
    ChangeView(KEY_WOW64_64KEY);
}

// A child of this program that writes its heartbeat file until it is ended.
void StartBeatingChild(const char* name)
{
    std::string line = "\"" + Beside("pack_selftest.exe") + "\" --beat " + name;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    ASSERT_TRUE(CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    // Its first beat, so that the run is known to have had a child to end.
    const std::string beat = Beside(std::string("heartbeat-") + name + ".txt");
    for (int i = 0; i < 200 && GetFileAttributesA(beat.c_str()) == INVALID_FILE_ATTRIBUTES; ++i)
        Sleep(50);
}

int Beat(const char* name)
{
    const std::string beat = Beside(std::string("heartbeat-") + name + ".txt");
    for (unsigned n = 0;; ++n) {
        HANDLE h = CreateFileA(beat.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            std::string text = std::to_string(n) + "\n";
            DWORD put = 0;
            WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &put, nullptr);
            CloseHandle(h);
        }
        Sleep(100);
    }
}

} // namespace

TEST(SelfTest, Passes)
{
    SUCCEED();
}

TEST(SelfTest, SkipsItself)
{
    GTEST_SKIP() << "skipped on purpose";
}

TEST(SelfTest, ChangesAndFails)
{
    ChangeEverything();
    FAIL() << "fails on purpose";
}

TEST(SelfTest, ChangesAndIsKilled)
{
    ChangeEverything();
    StartBeatingChild("killed");
    TerminateProcess(GetCurrentProcess(), 3);
}

TEST(SelfTest, ChangesAndHangs)
{
    ChangeEverything();
    StartBeatingChild("hangs");
    Sleep(INFINITE);
}

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--beat")
        return Beat(argv[2]);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
