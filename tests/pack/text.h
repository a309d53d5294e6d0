// SPDX-License-Identifier: MIT
// Text as the pack's runner handles it: paths in UTF-16 for the system, everything it reads
// and writes (lists, GoogleTest's XML, the summary, the JUnit file) in UTF-8.
#pragma once
#include <string>
#include <vector>

namespace pack {

std::string Utf8(const std::wstring& text);
std::wstring Wide(const std::string& utf8);

// The text with &, <, >, " and control characters made safe inside an XML attribute.
std::string XmlEscape(const std::string& text);
// An attribute's text with XML's entities and character references read back.
std::string XmlUnescape(const std::string& text);

std::vector<std::string> Split(const std::string& text, char separator);

// Whether `name` matches `pattern`, where * stands for any run of characters and ? for one.
bool Matches(const std::string& pattern, const std::string& name);

} // namespace pack
