// SPDX-License-Identifier: MIT
#include "support/wide_text.h"
#include <windows.h>

namespace kt {

// Converts both ways between ANSI and wide strings, with room for the terminating null, which is
// cut off again; a failed call gives an empty string, and text ends at its first null.
std::wstring Wide(const std::string& text)
{
    std::wstring wide(text.size() + 1, L'\0');
    int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &wide[0], static_cast<int>(wide.size()));
    wide.resize(n > 0 ? n - 1 : 0);
    return wide;
}

std::string Ansi(const std::wstring& text)
{
    std::string ansi(text.size() * 4 + 1, '\0');
    int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, &ansi[0], static_cast<int>(ansi.size()), nullptr, nullptr);
    ansi.resize(n > 0 ? n - 1 : 0);
    return ansi;
}

} // namespace kt
