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

char FoldAscii(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Printable ASCII holds no character the platform's comparison ignores, so two such
// strings compare equal exactly when their bytes do (after folding a to z when letter
// case is ignored). Any other text goes to the platform's comparison itself.
bool IsPlainAscii(unsigned char c)
{
    return c >= 0x20 && c <= 0x7E;
}

bool IsAlphanumeric(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The length of the text and whether it is all printable ASCII, in one pass.
size_t MeasureText(const char* text, size_t size, bool& plain)
{
    plain = true;
    size_t n = 0;
    for (; n < size && text[n] != '\0'; ++n)
        plain = plain && IsPlainAscii(static_cast<unsigned char>(text[n]));
    return n;
}

} // namespace

TextMatcher::TextMatcher(const char* text, LetterCase letterCase)
    : text_(text), plain_(true), length_(0), letterCase_(letterCase)
{
    length_ = MeasureText(text, static_cast<size_t>(-1), plain_);
}

bool TextMatcher::Matches(const char* field, size_t size) const
{
    // Most records differ from the text early: after a common printable prefix, two
    // different letters or digits settle it, whatever follows.
    if (plain_) {
        const size_t n = size < length_ ? size : length_;
        size_t i = 0;
        // Names that share a prefix are passed over four bytes at a time.
        for (DWORD a, b; i + sizeof a <= n; i += sizeof a) {
            CopyMemory(&a, field + i, sizeof a);
            CopyMemory(&b, text_ + i, sizeof b);
            if (a != b)
                break;
        }
        for (; i < n; ++i) {
            char a = field[i], b = text_[i];
            // The text is printable ASCII throughout, so a byte equal to its own is too.
            if (a == b)
                continue;
            if (!IsPlainAscii(static_cast<unsigned char>(a)))
                break;
            if (letterCase_ == LetterCase::Ignored && FoldAscii(a) == FoldAscii(b))
                continue;
            if (IsAlphanumeric(a) && IsAlphanumeric(b))
                return false;
            break;
        }
    }
    bool fieldPlain;
    size_t fieldLength = MeasureText(field, size, fieldPlain);
    if (plain_ && fieldPlain) {
        if (fieldLength != length_)
            return false;
        for (size_t i = 0; i < length_; ++i) {
            bool same = letterCase_ == LetterCase::Ignored ? FoldAscii(field[i]) == FoldAscii(text_[i])
                                                           : field[i] == text_[i];
            if (!same)
                return false;
        }
        return true;
    }
    char copy[kFieldCopySize];
    FieldToString(field, size < sizeof copy ? size : sizeof copy - 1, copy, sizeof copy);
    return (letterCase_ == LetterCase::Ignored ? lstrcmpiA(copy, text_) : lstrcmpA(copy, text_)) == 0;
}

bool FieldEquals(const char* field, size_t size, const char* text)
{
    return TextMatcher(text, LetterCase::Matters).Matches(field, size);
}

bool FieldEqualsUpperCase(const char* field, size_t size, const char* text, size_t textLength)
{
    if (textLength > size)
        return false;
    for (size_t i = 0; i < textLength; ++i)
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
