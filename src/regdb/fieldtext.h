// Bounded text helpers for the fixed-width fields of the file. A field that
// lacks its NUL ends at the field's end; nothing here reads past a field.
#pragma once
#include <windows.h>
#include <cstddef>

namespace kvb {

// Room for the widest field's text and its NUL.
constexpr size_t kFieldCopySize = 261;

// Length of the text in a field of `size` bytes.
size_t FieldLength(const char* field, size_t size);

// Copies the field's text, NUL-terminated, into out (outSize must exceed size).
void FieldToString(const char* field, size_t size, char* out, size_t outSize);

// Copies text into the field, at most size - 1 characters, and ends it with a NUL;
// the bytes after that NUL keep what the field held before.
void StringToField(const char* text, char* field, size_t size);

// The field's text equals `text`, letter case ignored as lstrcmpiA does.
bool FieldEqualsNoCase(const char* field, size_t size, const char* text);

// The field's text equals `text` exactly, as lstrcmpA does.
bool FieldEquals(const char* field, size_t size, const char* text);

// Upper-cases the ASCII letters a to z in place, up to the NUL or the end of the buffer.
void AsciiUpper(char* text, size_t size);

} // namespace kvb
