// SPDX-License-Identifier: MIT
// The text of a wide-character call as the ANSI text the library keeps: converted to the
// ANSI code page, and only when every character converts exactly.
#pragma once
#include <windows.h>
#include <cstddef>

namespace kvb {

// `text` in the ANSI code page, NUL-terminated, into out (outSize bytes). False, with out
// empty, for a null text, one that does not fit with its NUL, or one with a character the
// code page lacks or would stand in for with another (a best fit).
bool AnsiFromWideExact(LPCWSTR text, char* out, size_t outSize);

} // namespace kvb
