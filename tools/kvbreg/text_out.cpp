// SPDX-License-Identifier: MIT
#include "text_out.h"
#include "kvbreg32.h"
#include <windows.h>
#include <cstdio>
#include <vector>

namespace kvbreg {
namespace {

// ANSI text as UTF-8; bytes that the ANSI code page cannot read are taken as Latin-1.
std::string ToUtf8(const std::string& ansi)
{
    // MultiByteToWideChar fails on a length of zero, so empty text never reaches it.
    if (ansi.empty())
        return ansi;
    int n = static_cast<int>(ansi.size());
    // This call only measures. The flag makes it return 0 on a byte the code page cannot read, and
    // that 0 selects the Latin-1 branch for the whole text.
    int wide = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, ansi.data(), n, nullptr, 0);
    std::vector<WCHAR> w;
    if (wide > 0) {
        w.resize(wide);
        MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, ansi.data(), n, w.data(), wide);
    } else {
        // Unsigned, so that byte 0xE9 becomes U+00E9 and is not sign-extended.
        for (unsigned char c : ansi)
            w.push_back(c);
    }
    // The length is passed explicitly, so the result counts no closing NUL and a NUL inside the
    // text is kept.
    int len = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string out(len > 0 ? len : 0, '\0');
    if (len > 0)
        WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), &out[0], len, nullptr, nullptr);
    return out;
}

} // namespace

std::string Printable(const std::string& ansi)
{
    std::string out = ansi;
    // The cast matters where char is signed: a byte from 0x80 up would be negative there and turn
    // into '?'.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return out;
}

std::string Counted(unsigned long long n, const std::string& noun)
{
    return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

std::string JsonString(const std::string& ansi)
{
    std::string out = "\"";
    // Escaping byte by byte is sound after the conversion, since the bytes of a multi-byte UTF-8
    // character are all 0x80 or above and match no case here.
    for (char c : ToUtf8(ansi)) {
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", u);
            out += esc;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string Hex(unsigned long value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lx", value);
    return text;
}

std::string ButtonMessageText(unsigned message)
{
    char number[16];
    std::snprintf(number, sizeof number, "0x%04X", message);
    return std::string("the \"") + KVBREG32_MSG_SCANNER_BUTTON + "\" message (" + number + ")";
}

} // namespace kvbreg
