// SPDX-License-Identifier: MIT
// Wide text in the ANSI code page, exact or refused: the records hold ANSI text, and a
// character the code page cannot hold must never be stored as a question mark.
#pragma once
#include <windows.h>

namespace kvb {

// The ANSI form of a wide string, when every character converts and converts back to the
// same one (no '?' for a character the code page lacks, no look-alike by best fit). A null
// string stays null and counts as exact. The text lives on the process heap until the
// object ends; memory not to be had refuses the conversion.
class AnsiText {
public:
    explicit AnsiText(LPCWSTR wide);
    ~AnsiText();
    AnsiText(const AnsiText&) = delete;
    AnsiText& operator=(const AnsiText&) = delete;
    // Converted exactly; get() is then the text (null for a null argument).
    bool exact() const { return exact_; }
    LPCSTR get() const { return exact_ ? text_ : nullptr; }
private:
    char* text_ = nullptr;
    bool exact_ = false;
};

// Whether the wide string converts to the ANSI code page and back to itself. `wideLength`
// characters, or up to the NUL with -1. `out` (of outSize bytes, with room for the NUL
// when wideLength is -1) receives the text; its length in bytes is returned, 0 when it
// does not convert exactly or does not fit.
int WideToAnsiExact(LPCWSTR wide, int wideLength, char* out, int outSize);

// The same into a fixed field of outSize bytes, NUL included: true when it converted
// exactly and fits; otherwise false with the field empty (also for a null string).
bool WideToAnsiField(LPCWSTR wide, char* out, int outSize);

} // namespace kvb
