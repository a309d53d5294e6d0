// SPDX-License-Identifier: MIT
// Bounded text helpers for the fixed-width fields of the file. A field that
// lacks its NUL ends at the field's end; nothing here reads past a field.
#pragma once
#include <windows.h>
#include <cstddef>

namespace kvb {

// Room for the widest field's text and its NUL.
constexpr size_t kFieldCopySize = 261;

// Length of the text in a field of `size` bytes (size when it has no NUL there).
size_t FieldLength(const char* field, size_t size);

// Copies the field's text, NUL-terminated, into out (outSize must exceed size).
void FieldToString(const char* field, size_t size, char* out, size_t outSize);

// Copies text into the field, at most size - 1 characters, and ends it with a NUL;
// the bytes after that NUL keep what the field held before.
void StringToField(const char* text, char* field, size_t size);

enum class LetterCase { Matters, Ignored };

// Four bytes at a time, for the comparisons a scan makes of every record: the loads, and
// the tests on all four bytes at once.
namespace text4 {

inline DWORD Load(const char* p)
{
    DWORD v;
    CopyMemory(&v, p, sizeof v);
    return v;
}

// FoldAscii on each of the four bytes: a to z lose 0x20, every other byte stays. A byte's
// low seven bits plus 0x1F reach 0x80 from 'a' on, plus 0x05 from '{' on; neither sum
// carries into the next byte, and a byte of 0x80 or more is no letter.
inline DWORD Fold(DWORD w)
{
    constexpr DWORD kOnes = 0x01010101u;
    DWORD low7 = w & 0x7F7F7F7Fu;
    DWORD letters = (low7 + 0x1F * kOnes) & ~(low7 + 0x05 * kOnes) & ~w & 0x80808080u;
    return w - (letters >> 2);
}

// Whether all four bytes are printable ASCII (0x20 to 0x7E). As a test of the whole word
// both halves are exact: some byte is below 0x20, some byte is above 0x7E.
inline bool AllPlain(DWORD w)
{
    constexpr DWORD kOnes = 0x01010101u;
    constexpr DWORD kHigh = 0x80808080u;
    DWORD below = (w - 0x20 * kOnes) & ~w & kHigh;
    DWORD above = ((w + kOnes) | w) & kHigh;
    return (below | above) == 0;
}

} // namespace text4

// Compares fields with one text as lstrcmpA (letter case matters) or lstrcmpiA (letter
// case ignored) would, looking at the text once for a whole scan of records.
class TextMatcher {
public:
    TextMatcher(const char* text, LetterCase letterCase);
    // Inline, since a scan asks it of every record: while the text and the field are
    // printable ASCII, four bytes at a time, where a group that differs settles it (most
    // records differ from the text within their first eight bytes); the rest out of line.
    bool Matches(const char* field, size_t size) const
    {
        size_t i = 0;
        if (plain_) {
            for (; i + 4 <= size && i + 4 <= length_; i += 4) {
                DWORD w = text4::Load(field + i);
                DWORD differ = w ^ text4::Load(text_ + i);
                if (differ == 0)
                    continue;
                if (!text4::AllPlain(w))
                    break;
                // Printable bytes that differ in more than the letter-case bit differ
                // however letter case is taken.
                if (!ignoreCase_ || (differ & ~0x20202020u) != 0 || text4::Fold(w) != text4::Load(folded_ + i))
                    return false;
            }
        }
        return MatchesFrom(field, size, i);
    }
private:
    // The comparison from byte `from` on, the bytes before it equal to the text's as above.
    bool MatchesFrom(const char* field, size_t size, size_t from) const;
    const char* text_;
    size_t length_;
    bool plain_;   // all printable ASCII
    bool ignoreCase_;
    char folded_[kFieldCopySize];   // the text with a to z upper-cased, when letter case is ignored
};

// The field's text equals `text` exactly, as lstrcmpA does.
bool FieldEquals(const char* field, size_t size, const char* text);

// The letter upper-cased when it is one of a to z, in the runtime library's default way;
// every other byte as it is.
inline char FoldAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The field's text equals `text` (of textLength bytes) once both are upper-cased in
// the runtime library's default way: a to z, nothing else. Inline, as a press asks it of
// every record.
inline bool FieldEqualsUpperCase(const char* field, size_t size, const char* text, size_t textLength)
{
    if (textLength > size)
        return false;
    size_t i = 0;
    for (; i + 4 <= textLength; i += 4) {
        DWORD a = text4::Load(field + i);
        DWORD b = text4::Load(text + i);
        // Upper-casing changes only the letter-case bit: bytes that differ in another
        // differ after it too.
        DWORD differ = a ^ b;
        if (differ != 0 && ((differ & ~0x20202020u) != 0 || text4::Fold(a) != text4::Fold(b)))
            return false;
    }
    for (; i < textLength; ++i)
        if (FoldAscii(field[i]) != FoldAscii(text[i]))
            return false;
    // Equal so far: the field's text must end where the text does.
    return textLength == size || field[textLength] == '\0';
}

// Upper-cases the ASCII letters a to z in place, up to the NUL or the end of the buffer.
void AsciiUpper(char* text, size_t size);

// The field's text, upper-cased as AsciiUpper does in a copy, equals `upperText` (text
// already upper-cased so) as FieldEquals compares: how a pending launch's command line
// is matched.
bool UpperCasedFieldEquals(const char* field, size_t size, const char* upperText);

} // namespace kvb
