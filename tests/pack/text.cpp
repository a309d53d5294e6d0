// SPDX-License-Identifier: MIT
#include "text.h"
#include <windows.h>
#include <cstdlib>

namespace pack {

// Converts in two calls, the first only to learn the size. Lengths are passed explicitly, so no
// terminator is counted and embedded nulls survive. Empty text returns early because the system
// call treats a length of zero as an error.
std::string Utf8(const std::wstring& text)
{
    if (text.empty())
        return "";
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n, nullptr, nullptr);
    return out;
}

std::wstring Wide(const std::string& utf8)
{
    if (utf8.empty())
        return L"";
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &out[0], n);
    return out;
}

std::string XmlEscape(const std::string& text)
{
    std::string out;
    // Unsigned, so that the bytes of a multi-byte UTF-8 character (0x80 and above) do not compare
    // as below 0x20 and turn into spaces.
    for (unsigned char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        // Written as references because an XML parser turns a literal line break or tab in an
        // attribute into a space.
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        case '\t': out += "&#9;"; break;
        default:
            // XML 1.0 does not allow the other control characters even as references, so a space
            // takes their place.
            if (c < 0x20)
                out += ' ';
            else
                out += static_cast<char>(c);
        }
    }
    return out;
}

// Reads the text once from left to right and never rereads its own output, so &amp;lt; gives &lt;
// and not <. An ampersand with no semicolon after it, or an unknown entity, is kept as written.
std::string XmlUnescape(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        size_t end = text.find(';', i);
        if (end == std::string::npos) {
            out += text[i];
            continue;
        }
        std::string entity = text.substr(i + 1, end - i - 1);
        if (entity == "amp") out += '&';
        else if (entity == "lt") out += '<';
        else if (entity == "gt") out += '>';
        else if (entity == "quot") out += '"';
        else if (entity == "apos") out += '\'';
        else if (!entity.empty() && entity[0] == '#') {
            unsigned long code = entity.size() > 1 && (entity[1] == 'x' || entity[1] == 'X')
                                     ? std::strtoul(entity.c_str() + 2, nullptr, 16)
                                     : std::strtoul(entity.c_str() + 1, nullptr, 10);
            std::wstring w(1, static_cast<wchar_t>(code < 0x10000 ? code : '?'));
            out += Utf8(w);
        } else {
            out += text.substr(i, end - i + 1);
        }
        i = end;
    }
    return out;
}

// Empty parts are kept: "a,,b" gives three parts, and an empty text gives one empty part, so the
// result is never empty.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            return parts;
        start = at + 1;
    }
}

bool Matches(const std::string& pattern, const std::string& name)
{
    size_t p = 0, n = 0, star = std::string::npos, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            // The star first takes nothing; its place and the name's are remembered for a retry.
            star = p++;
            mark = n;
        } else if (star != std::string::npos) {
            // On a mismatch the latest star takes one more character and matching resumes after
            // it. With a*bc and abbc, the star first takes nothing, c fails against the second b,
            // then the star takes the first b and the rest fits.
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    // The name is used up; only stars may be left over, as they can stand for nothing.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace pack
