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

// Compares fields with one text as lstrcmpA (letter case matters) or lstrcmpiA (letter
// case ignored) would, looking at the text once for a whole scan of records.
class TextMatcher {
public:
    TextMatcher(const char* text, LetterCase letterCase);
    bool Matches(const char* field, size_t size) const;
private:
    const char* text_;
    bool plain_;   // all printable ASCII
    LetterCase letterCase_;
};


// The field's text equals `text` exactly, as lstrcmpA does.
bool FieldEquals(const char* field, size_t size, const char* text);

// The field's text equals `text` (of textLength bytes) once both are upper-cased in
// the runtime library's default way: a to z, nothing else.
bool FieldEqualsUpperCase(const char* field, size_t size, const char* text, size_t textLength);

// The letter upper-cased when it is one of a to z, in the runtime library's default way;
// every other byte as it is.
inline char FoldAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Upper-cases the ASCII letters a to z in place, up to the NUL or the end of the buffer.
void AsciiUpper(char* text, size_t size);

// The field's text, upper-cased as AsciiUpper does in a copy, equals `upperText` (text
// already upper-cased so) as FieldEquals compares: how a pending launch's command line
// is matched.
bool UpperCasedFieldEquals(const char* field, size_t size, const char* upperText);

} // namespace kvb
