// SPDX-License-Identifier: MIT
// Files the tests look at: the database in the Windows directory, logs, helper programs.
#pragma once
#include "support/dbimage.h"
#include <windows.h>
#include <string>
#include <vector>

namespace kt {

std::string WindowsDir();
std::string RegDbPath();          // the Windows directory's AUTOLNCH.REG
bool FileExists(const std::string& path);
Bytes ReadFileBytes(const std::string& path);   // empty when missing
void WriteFileBytes(const std::string& path, const Bytes& bytes);
void DeleteIfPresent(const std::string& path);
// Removes the name itself, whatever it is (a file, a second name, a symbolic link, one to
// nowhere included), without a host program: a rename over it replaces even a link, and
// the plain file that then has the name is deleted.
void RemoveName(const std::string& path);

Bytes ReadDb();
void WriteDb(const Bytes& bytes);
void RemoveDb();

// What lies beside the database: every "AUTOLNCH.*" in its folder other than the database
// itself and the press log (AUTOLNCH.LOG), as full paths. A finished call leaves none of
// them: the library builds each new file under a name of its own and moves it into place.
std::vector<std::string> FilesBesideDb();
// The same beside a database in `folder` (a test build's Windows directory of its own).
std::vector<std::string> FilesBesideDbIn(const std::string& folder);
// The path a call of process `pid` gives a file it builds beside the database:
// "AUTOLNCH.<pid>-<number>", eight upper-case hex digits each.
std::string AsidePath(DWORD pid, DWORD number);
// Empty when nothing lies beside the database, else the names of what does.
std::string WhatIsLeftBesideDb();
std::string WhatIsLeftBesideDbIn(const std::string& folder);
// Deletes what lies beside the database, each as a name alone (a second name of another
// file leaves that file as it is); false when one is still there (a handle of another
// process can keep it for a moment).
bool DeleteFilesBesideDb();

std::string ExePath();
// The 32-bit build's programs, for a 64-bit test that runs them beside its own
// (KVB_X86_BIN); empty where there is none.
std::string X86Bin();
std::string ExeDir();
// A helper program beside the test program, or in the folder above it (for the
// test copies that run beside another build of the DLL).
std::string HelperPath(const std::string& name);
// A fresh, empty path in the temporary folder, unique to this process.
std::string TempPath(const std::string& tag);
std::vector<std::string> ReadLines(const std::string& path);
// The file's index on its volume (which a rename keeps and a new file does not share).
bool FileIndex(const std::string& path, ULONGLONG& index);
// The file's DACL, kept in `sd`, which must outlive `acl`: false when it cannot be read; a
// file without one (everyone may do anything) gives a null `acl`.
bool ReadFileDacl(const std::string& path, std::vector<BYTE>& sd, PACL& acl);

} // namespace kt
