// SPDX-License-Identifier: MIT
// A program's path the ANSI code page cannot hold, on a volume that gives it no short
// form: the seam fails the short-form query, as such a volume answers, and the wide call
// fails with its failure result, opening no file and storing nothing.
#include "seam/seam_dll.h"
#include "support/files.h"
#include <gtest/gtest.h>

using namespace kt;

namespace {

TEST(ShortForm, APathWithoutOneIsRefusedAndNothingStored)
{
    const std::string folder = "C:\\kvbseam\\short_form";
    CreateDirectoryA("C:\\kvbseam", nullptr);
    CreateDirectoryA(folder.c_str(), nullptr);
    SetEnvironmentVariableA("KVB_SEAM_WINDIR", folder.c_str());
    const std::string db = folder + "\\AUTOLNCH.REG";
    // A folder of four Japanese letters, with a program in it.
    const std::wstring programFolder = L"C:\\kvbseam\\short_form\\\u30b9\u30ad\u30e3\u30f3";
    CreateDirectoryW(programFolder.c_str(), nullptr);
    const std::wstring program = programFolder + L"\\paperhawk.exe";
    CopyFileW(L"C:\\windows\\system32\\notepad.exe", program.c_str(), FALSE);
    const std::wstring line = L"\"" + program + L"\" /scan";

    SeamDll dll;
    ASSERT_TRUE(dll.ok());
    DeleteIfPresent(db);
    dll.Arm(kSeamCount, 0, 0);
    ASSERT_NE(dll.InstallLaunchAppW(L"Short Form", line.c_str()), 0u) << "with a short form it is stored";
    LONG k = 0;
    for (LONG i = 1; i <= dll.Calls() && !k; ++i)
        if (dll.CallName(i) == "GetShortPathNameW")
            k = i;
    ASSERT_GT(k, 0) << "the call asked for no short form";

    DeleteIfPresent(db);
    dll.Arm(kSeamFail, k, ERROR_INVALID_PARAMETER);
    EXPECT_EQ(dll.InstallLaunchAppW(L"Short Form", line.c_str()), 0u);
    EXPECT_EQ(dll.Calls(), k) << "a refused call goes no further than the query: " << dll.CallName(k + 1);
    EXPECT_FALSE(FileExists(db)) << "nothing is stored, no database made";
    SetEnvironmentVariableA("KVB_SEAM_WINDIR", nullptr);
}

} // namespace
