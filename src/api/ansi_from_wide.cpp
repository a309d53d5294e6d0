// SPDX-License-Identifier: MIT
#include "api/ansi_from_wide.h"

namespace kvb {

bool AnsiFromWideExact(LPCWSTR text, char* out, size_t outSize)
{
    if (outSize == 0)
        return false;
    out[0] = '\0';
    if (!text || outSize > 0x7FFFFFFF)
        return false;
    BOOL usedDefault = FALSE;
    // A UTF-8 ANSI code page takes neither flag nor default character: it has a sequence
    // for every character, and refuses only a lone surrogate.
    const bool utf8 = GetACP() == CP_UTF8;
    int n = WideCharToMultiByte(CP_ACP, utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS, text, -1, out,
                                static_cast<int>(outSize), nullptr, utf8 ? nullptr : &usedDefault);
    // 0: it does not fit (or cannot be converted at all). Best fit is off, so a character
    // without its own byte sequence is the default character and says so.
    if (n == 0 || usedDefault) {
        out[0] = '\0';
        return false;
    }
    return true;
}

} // namespace kvb
