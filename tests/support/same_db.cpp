// SPDX-License-Identifier: MIT
#include "support/same_db.h"
#include <cstdio>

namespace kt {
namespace {

enum class Kind { Word, SignedWord, Dword, Text };

struct Field {
    size_t offset, size;
    const char* name;
    Kind kind;
};

// The header's fields and a record's, by the test side's own offsets.
const Field kHeaderFields[] = {
    {kOffCount, 2, "the count", Kind::Word},
    {2, 2, "the unnamed word at 2", Kind::Word},
    {kOffPolling, 2, "PollingState", Kind::Word},
    {kOffDefault, 2, "DefaultApp", Kind::SignedWord},
    {8, 2, "the unnamed word at 8", Kind::Word},
    {10, 2, "the unnamed word at 10", Kind::Word},
    {12, 2, "the unnamed word at 12", Kind::Word},
    {14, 2, "the unnamed word at 14", Kind::Word},
    {kOffFirstTime, 2, "FirstTimeFlag", Kind::Word},
    {kOffPending, 2, "LaunchPending", Kind::Word},
    {kOffLaunchPath, 260, "LaunchAppPath", Kind::Text},
};
const Field kRecordFields[] = {
    {kRecName, 128, "AppName", Kind::Text},
    {kRecPath, 260, "AppPath", Kind::Text},
    {kRecWnd, 4, "AppWnd", Kind::Dword},
    {kRecReserved, 4, "Reserved", Kind::Dword},
    {kRecNewFlag, 4, "NewFlag", Kind::Dword},
};

std::string Grouped(size_t n)
{
    std::string digits = std::to_string(n), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

std::string Hex(uint32_t value, int width)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*lX", width, static_cast<unsigned long>(value));
    return text;
}

// A field's text up to its NUL or its end, quoted, with bytes outside printable ASCII
// written as \xNN and a long text cut in the middle.
std::string Quoted(const Bytes& file, size_t offset, size_t size)
{
    std::string text = Text(file, offset, size), out = "\"";
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.size() > 72 && i == 32) {
            out += "...";
            i = text.size() - 32;
        }
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F)
            out += static_cast<char>(c);
        else
            out += "\\x" + Hex(c, 2).substr(2);
    }
    return out + "\"" + (text.size() >= size ? " (no NUL)" : "");
}

// What one file holds in the field; the field lies whole inside it.
std::string Value(const Bytes& file, size_t at, const Field& f)
{
    switch (f.kind) {
    case Kind::Word: return std::to_string(Word(file, at));
    case Kind::SignedWord: return std::to_string(static_cast<int16_t>(Word(file, at)));
    case Kind::Dword: return Hex(Dword(file, at), 1);
    default: return Quoted(file, at, f.size);
    }
}

// The field at `offset` of a database file, with where it starts.
const Field& FieldAt(size_t offset, size_t& start, std::string& name)
{
    if (offset < kHeader) {
        for (const Field& f : kHeaderFields)
            if (offset >= f.offset && offset < f.offset + f.size) {
                start = f.offset;
                name = f.name;
                return f;
            }
    }
    const size_t record = (offset - kHeader) / kRecord, within = (offset - kHeader) % kRecord;
    for (const Field& f : kRecordFields)
        if (within >= f.offset && within < f.offset + f.size) {
            start = kHeader + kRecord * record + f.offset;
            name = std::string(f.name) + " of record " + std::to_string(record);
            return f;
        }
    return kRecordFields[0];   // not reached: the fields cover a record
}

std::string Lengths(const Bytes& got, const Bytes& want)
{
    return Grouped(got.size()) + " bytes, want " + Grouped(want.size());
}

} // namespace

std::string DbDifference(const Bytes& got, const Bytes& want)
{
    const size_t common = got.size() < want.size() ? got.size() : want.size();
    size_t i = 0;
    while (i < common && got[i] == want[i])
        ++i;
    if (i == common) {
        if (got.size() == want.size())
            return "";
        // One is the start of the other: say what the longer one has beyond it.
        size_t start = 0;
        std::string name;
        FieldAt(common, start, name);
        return std::string(got.size() > want.size() ? "more than wanted, from " : "cut short at ") + name +
               " (offset " + Grouped(common) + "); the bytes before agree; " + Lengths(got, want);
    }
    size_t start = 0;
    std::string name;
    const Field& f = FieldAt(i, start, name);
    std::string text = name + " (offset " + Grouped(i);
    if (f.size > 4 || start != i)
        text += ", byte " + std::to_string(i - start) + " of the field";
    text += "): ";
    const bool whole = start + f.size <= common;
    std::string mine = whole ? Value(got, start, f) : "", theirs = whole ? Value(want, start, f) : "";
    if (whole && mine != theirs)
        text += mine + ", want " + theirs;
    else   // texts alike up to their NULs, or the field cut short: the bytes themselves
        text += Hex(got[i], 2) + ", want " + Hex(want[i], 2) + (whole ? " (after the text's NUL)" : "");
    return text + "; " + Lengths(got, want);
}

testing::AssertionResult SameDb(const Bytes& got, const Bytes& want)
{
    std::string difference = DbDifference(got, want);
    if (difference.empty())
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << difference;
}

} // namespace kt
