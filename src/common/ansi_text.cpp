// SPDX-License-Identifier: MIT
#include "common/ansi_text.h"

namespace kvb {
namespace {

// No look-alike stands in for a character the code page lacks; a UTF-8 code page takes
// no flags (it has no default character to report).
DWORD ToAnsiFlags()
{
    return GetACP() == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
}

bool SameWide(const WCHAR* a, const WCHAR* b, int count)
{
    for (int i = 0; i < count; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

} // namespace

int WideToAnsiExact(LPCWSTR wide, int wideLength, char* out, int outSize)
{
    if (!wide || !out || outSize <= 0)
        return 0;
    int length = WideCharToMultiByte(CP_ACP, ToAnsiFlags(), wide, wideLength, out, outSize, nullptr, nullptr);
    if (length <= 0)
        return 0;
    // The one test that holds in every code page: the text read back is the text given.
    // A '?' put for a missing character, or a best fit, reads back as another character.
    int wideCount = wideLength >= 0 ? wideLength : lstrlenW(wide) + 1;
    HANDLE heap = GetProcessHeap();
    WCHAR* back = static_cast<WCHAR*>(HeapAlloc(heap, 0, (wideCount + 1) * sizeof(WCHAR)));
    bool same = false;
    if (back) {
        int backLength = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, out, length, back, wideCount + 1);
        same = backLength == wideCount && SameWide(back, wide, wideCount);
        HeapFree(heap, 0, back);
    }
    return same ? length : 0;
}

bool WideToAnsiField(LPCWSTR wide, char* out, int outSize)
{
    if (outSize <= 0)
        return false;
    if (WideToAnsiExact(wide, -1, out, outSize) > 0)
        return true;
    out[0] = '\0';
    return false;
}

AnsiText::AnsiText(LPCWSTR wide)
{
    if (!wide) {
        exact_ = true;
        return;
    }
    int size = WideCharToMultiByte(CP_ACP, ToAnsiFlags(), wide, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return;
    text_ = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, size));
    if (!text_) {
        OutputDebugStringA("kvbreg32: no memory to convert a wide string to the ANSI code page\n");
        return;
    }
    exact_ = WideToAnsiExact(wide, -1, text_, size) > 0;
}

AnsiText::~AnsiText()
{
    if (text_)
        HeapFree(GetProcessHeap(), 0, text_);
}

} // namespace kvb
