// SPDX-License-Identifier: MIT
// Records and files for the record-maintenance tests, on the test side's byte writer.
#pragma once
#include "regdb/layout.h"
#include "support/caller_record.h"
#include "support/dbimage.h"
#include <windows.h>
#include <string>
#include <vector>

namespace kt {

// The maintenance steps each in a lock (and session) of its own, as an exported call
// takes them.
BOOL AddInSession(kvb::RegistryRecord& record);
SHORT CheckDefaultInSession();
void SetZelkorDefaultInSession(const char* name);
BOOL DeleteUnderLock(const char* name);

// Records of these names, each with the command line "app.exe".
std::vector<RecordImage> Named(const std::vector<std::string>& names);

// The 400 bytes of record `index` of a file.
Bytes RecordAt(const Bytes& file, size_t index);

// A file's header with these records after it, byte for byte.
Bytes WithRecords(const Bytes& header, const std::vector<Bytes>& records);

// The names in a file, in order.
std::vector<std::string> Names(const Bytes& file);

// Preferences with every field away from its initial value, so that a field a call
// wrongly resets shows.
PrefsImage UnusualPrefs();

} // namespace kt
