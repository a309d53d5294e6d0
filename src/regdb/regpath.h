// SPDX-License-Identifier: MIT
// Where "AUTOLNCH.REG" lives: the Windows directory, computed once per process.
#pragma once
#include <cstddef>

namespace kvb {

// Joins the Windows directory and the file name into out (outSize bytes), with one
// backslash between them unless the directory already ends in one. False, with out
// left empty, when the whole path would not fit: a shortened path would name another file.
bool BuildRegPath(const char* windowsDir, char* out, size_t outSize);

// The file's path, or null when the Windows directory cannot give one.
const char* RegPath();

// The path of `fileName` (a name without its folder) beside the database, in its folder,
// into out (outSize bytes). False, with out left empty, when there is no database path
// or the whole path would not fit.
bool BesideRegPath(const char* fileName, char* out, size_t outSize);

} // namespace kvb
