// SPDX-License-Identifier: MIT
// How the database is shown: a table for people, JSON for scripts, one application
// in full.
#pragma once
#include "snapshot.h"
#include <string>
#include <vector>

namespace kvbreg {

// A record's AppWnd that is still a window.
bool IsLiveWindow(DWORD value);

// Why a file could not be read, as a sentence part: "cannot open ... (error 5)".
std::string UnreadableText(const DbSnapshot& db);

// The file's state for scripts: usable (it was read), missing, unreadable, or noPath when
// the Windows directory gives none.
std::string StateWord(const DbSnapshot& db);

void PrintTable(const DbSnapshot& db);
// `extra`: further members ("\"name\": value"), put before the applications.
void PrintJson(const DbSnapshot& db, const std::vector<std::string>& extra = {});
// Every record whose name equals `name` without regard to letter case; returns how many.
int PrintRecordsNamed(const DbSnapshot& db, const std::string& name);
// The same as one JSON object: the file's state and the matching records.
size_t PrintRecordsNamedJson(const DbSnapshot& db, const std::string& name);

} // namespace kvbreg
