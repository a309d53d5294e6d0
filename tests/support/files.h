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

Bytes ReadDb();
void WriteDb(const Bytes& bytes);
void RemoveDb();

// Beside the database: "AUTOLNCH.NEW", the spare a removal builds the next file into,
// and "AUTOLNCH.OLD", the second name that keeps the replaced file during a removal.
std::string SparePath();
std::string KeptPath();
// What a finished removal may leave beside the database: its spare, a file of its own
// (never a second name of the database, which the next removal would build into), and
// no second name; after a removal that found the file held open, the second name may
// stay, as long as it names the database. Empty when that holds, else what is wrong.
std::string WhatIsLeftBesideDb(bool heldOpen = false);

std::string ExePath();
std::string ExeDir();
// A helper program beside the test program, or in the folder above it (for the
// test copies that run beside another build of the DLL).
std::string HelperPath(const std::string& name);
// A fresh, empty path in the temporary folder, unique to this process.
std::string TempPath(const std::string& tag);
std::vector<std::string> ReadLines(const std::string& path);

} // namespace kt
