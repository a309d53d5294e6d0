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

} // namespace

TextMatcher::TextMatcher(const char* text, LetterCase letterCase)
    : text_(text), length_(FieldLength(text, kFieldCopySize - 1)), plain_(false),
      ignoreCase_(letterCase == LetterCase::Ignored), folded_()
{
    // Only a text that fits is compared four bytes at a time; any other takes the byte
    // loop's way and the platform's comparison.
    plain_ = text[length_] == '\0' && IsPlainText(text);
    if (plain_ && ignoreCase_) {
        CopyMemory(folded_, text, length_);
        AsciiUpper(folded_, length_);
    }
}

bool TextMatcher::MatchesFrom(const char* field, size_t size, size_t from) const
{
    // The text is printable ASCII throughout: the field is compared byte by byte while it
    // is too, and the first difference settles it (most records differ from the text
    // within a few bytes). At the field's first byte of any other kind the platform's
    // comparison decides, on the whole of both.
    if (plain_) {
        for (size_t i = from;; ++i) {
            char a = i < size ? field[i] : '\0';
            if (a != '\0' && !IsPlainAscii(static_cast<unsigned char>(a)))
                break;
            char b = text_[i];   // the loop ends by the text's NUL at the latest
            if (a == b) {
                if (a == '\0')
                    return true;
                continue;
            }
            if (ignoreCase_ && FoldAscii(a) == FoldAscii(b))
                continue;
            return false;
        }
    }
    char copy[kFieldCopySize];
    FieldToString(field, size < sizeof copy ? size : sizeof copy - 1, copy, sizeof copy);
    return (ignoreCase_ ? lstrcmpiA(copy, text_) : lstrcmpA(copy, text_)) == 0;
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

void AsciiUpper(char* text, size_t size)
{
    for (size_t i = 0; i < size && text[i] != '\0'; ++i)
        text[i] = FoldAscii(text[i]);
}

} // namespace kvb
