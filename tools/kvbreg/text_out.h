// SPDX-License-Identifier: MIT
// Database text on its way out: to the console, or into JSON for scripts.
#pragma once
#include <string>

namespace kvbreg {

// The text with control characters shown as '?', so that a damaged field cannot
// break a table line or move the cursor.
std::string Printable(const std::string& ansi);

// "1 record", "2 records": a count with its noun.
std::string Counted(unsigned long long n, const std::string& noun);

// A 32-bit value as the log and the tool show windows: "0x0001002a".
std::string Hex(unsigned long value);

// The library's button message by its name and number: "the \"ScannerButton\" message (0xC0F1)".
std::string ButtonMessageText(unsigned message);

// A JSON string literal (quotes included) of ANSI text, as UTF-8.
std::string JsonString(const std::string& ansi);

} // namespace kvbreg
