// Files the tests look at: the database in the Windows directory, logs, helper programs.
#pragma once
#include "support/dbimage.h"
#include <string>
#include <vector>

namespace kt {

std::string WindowsDir();
std::string RegDbPath();          // the Windows directory's AUTOLNCH.REG
bool FileExists(const std::string& path);
Bytes ReadFileBytes(const std::string& path);   // empty when missing
void WriteFileBytes(const std::string& path, const Bytes& bytes);
void DeleteIfPresent(const std::string& path);
// Removes the name itself, also when it is a symbolic link: Wine's DeleteFile deletes
// the file a link leads to and leaves the link.
void RemoveName(const std::string& path);

Bytes ReadDb();
void WriteDb(const Bytes& bytes);
void RemoveDb();

// The two names beside the database that take turns: the spare a removal builds the next
// file into is under one, and the replaced file takes the other for the moment of the
// replace and stays there as the next spare.
std::string SparePath();   // "AUTOLNCH.NEW"
std::string KeptPath();    // "AUTOLNCH.OLD"
// The spare left beside the database: the one of the two names that is there and is not
// the database itself; empty when there is none.
std::string SpareNow();
// Drops both names.
void DeleteSideFiles();
// Drops whichever of the two names is a second name of the database (a killed removal
// can leave one), so that writing the database does not write through it; false when one
// is still there (a handle of another process can keep it for a moment).
bool DeleteSecondNamesOfDb();
// What a finished removal may leave beside the database: one spare, a file of its own
// (never a second name of the database, which the next removal would build into), and
// no second name; after a removal that found the file held open, a second name may
// stay, as long as it names the database. Empty when that holds, else what is wrong.
std::string WhatIsLeftBesideDb(bool heldOpen = false);

// Makes `link` a symbolic link to `target`, which need not exist. Under Wine, whose
// CreateSymbolicLink makes nothing, the host makes it between the two paths' host
// names; on Windows the call needs the right to make links. False when the link could
// not be asked for; whether it is there, a case sees by reading through it.
bool MakeSymbolicLink(const std::string& link, const std::string& target);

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

} // namespace kt
