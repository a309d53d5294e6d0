// SPDX-License-Identifier: MIT
// Text between the test's ANSI strings and the wide-character calls, in the ANSI code page
// as the system converts it (a character the code page lacks becomes its default one).
#pragma once
#include <string>

namespace kt {

std::wstring Wide(const std::string& text);
std::string Ansi(const std::wstring& text);

} // namespace kt
