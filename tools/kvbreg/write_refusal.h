// SPDX-License-Identifier: MIT
// Why the library refused a change, told from the file as it now stands and tested the
// way the library's own write open tests it. Nothing is written.
#pragma once
#include "snapshot.h"
#include <string>

namespace kvbreg {

// Whether this process may open the file for writing as the library does (as itself,
// never through a link; nothing is written): 0 when it may, else the error the open
// gave, such as ERROR_ACCESS_DENIED for a file this user may not change or
// ERROR_SHARING_VIOLATION for one another program holds.
DWORD WriteRefusal(const std::string& path);
// That error in words: "error 5: access is denied".
std::string RefusalText(DWORD error);
// A write refusal of the file at `path` in words, its cause named where the file shows it:
// a directory, a link, the read-only attribute; else as RefusalText.
std::string WriteRefusalText(const std::string& path, DWORD error);

// Why a change the library refused was not made: the file cannot be read, or this
// process may not write it (read-only, held by another program, a link, a directory),
// or its count is full (for `newName`, a name the file does not hold yet), or the
// database lock could not be had.
std::string WhyNotStored(const DbSnapshot& db, const std::string& newName = std::string());

} // namespace kvbreg
