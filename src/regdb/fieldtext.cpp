// SPDX-License-Identifier: MIT
#include "regdb/fieldtext.h"

namespace kvb {

size_t FieldLength(const char* field, size_t size)
{
    size_t n = 0;
    while (n < size && field[n] != '\0')
        ++n;
    return n;
}

void FieldToString(const char* field, size_t size, char* out, size_t outSize)
{
    if (outSize == 0)
        return;
    size_t n = FieldLength(field, size);
    if (n > outSize - 1)
        n = outSize - 1;
    CopyMemory(out, field, n);
    out[n] = '\0';
}

void StringToField(const char* text, char* field, size_t size)
{
    if (size == 0)
        return;
    size_t n = 0;
    while (n < size - 1 && text[n] != '\0') {
        field[n] = text[n];
        ++n;
    }
    field[n] = '\0';
}

namespace {

// Printable ASCII holds no character the platform's comparison ignores, so two such
// strings compare equal exactly when their bytes do (after folding a to z when letter
// case is ignored). Any other text goes to the platform's comparison itself.
bool IsPlainAscii(unsigned char c)
{
    return c >= 0x20 && c <= 0x7E;
}

bool IsPlainText(const char* text)
{
    for (; *text != '\0'; ++text)
        if (!IsPlainAscii(static_cast<unsigned char>(*text)))
            return false;
    return true;
}

// A press compares every record's field with its text: four bytes at a time, most records
// are told apart by their first or second group of four without a look at each byte.
DWORD Load4(const char* p)
{
    DWORD v;
    CopyMemory(&v, p, sizeof v);
    return v;
}

// FoldAscii on each of the four bytes: a to z lose 0x20, every other byte stays. A byte's
// low seven bits plus 0x1F reach 0x80 from 'a' on, plus 0x05 from '{' on; neither sum
// carries into the next byte, and a byte of 0x80 or more is no letter.
DWORD Fold4(DWORD w)
{
    constexpr DWORD kOnes = 0x01010101u;
    DWORD low7 = w & 0x7F7F7F7Fu;
    DWORD letters = (low7 + 0x1F * kOnes) & ~(low7 + 0x05 * kOnes) & ~w & 0x80808080u;
    return w - (letters >> 2);
}

} // namespace

TextMatcher::TextMatcher(const char* text, LetterCase letterCase)
    : text_(text), plain_(IsPlainText(text)), letterCase_(letterCase)
{
}

bool TextMatcher::Matches(const char* field, size_t size) const
{
    // The text is printable ASCII throughout: the field is compared byte by byte while it
    // is too, and the first difference settles it (most records differ from the text
    // within a few bytes). At the field's first byte of any other kind the platform's
    // comparison decides, on the whole of both.
    if (plain_) {
        for (size_t i = 0;; ++i) {
            char a = i < size ? field[i] : '\0';
            if (a != '\0' && !IsPlainAscii(static_cast<unsigned char>(a)))
                break;
            char b = text_[i];   // the loop ends by the text's NUL at the latest
            if (a == b) {
                if (a == '\0')
                    return true;
                continue;
            }
            if (letterCase_ == LetterCase::Ignored && FoldAscii(a) == FoldAscii(b))
                continue;
            return false;
        }
    }
    char copy[kFieldCopySize];
    FieldToString(field, size < sizeof copy ? size : sizeof copy - 1, copy, sizeof copy);
    return (letterCase_ == LetterCase::Ignored ? lstrcmpiA(copy, text_) : lstrcmpA(copy, text_)) == 0;
}

bool FieldEquals(const char* field, size_t size, const char* text)
{
    return TextMatcher(text, LetterCase::Matters).Matches(field, size);
}

bool UpperCasedFieldEquals(const char* field, size_t size, const char* upperText)
{
    char upper[kFieldCopySize];
    if (size > sizeof upper)
        return false;
    CopyMemory(upper, field, size);
    AsciiUpper(upper, size);
    return FieldEquals(upper, size, upperText);
}

bool FieldEqualsUpperCase(const char* field, size_t size, const char* text, size_t textLength)
{
    if (textLength > size)
        return false;
    size_t i = 0;
    for (; i + 4 <= textLength; i += 4)
        if (Fold4(Load4(field + i)) != Fold4(Load4(text + i)))
            return false;
    for (; i < textLength; ++i)
        if (FoldAscii(field[i]) != FoldAscii(text[i]))
            return false;
    // Equal so far: the field's text must end where the text does.
    return textLength == size || field[textLength] == '\0';
}

void AsciiUpper(char* text, size_t size)
{
    for (size_t i = 0; i < size && text[i] != '\0'; ++i)
        text[i] = FoldAscii(text[i]);
}

} // namespace kvb
