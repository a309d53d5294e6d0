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

bool FieldEqualsNoCase(const char* field, size_t size, const char* text)
{
    char copy[kFieldCopySize];
    FieldToString(field, size < sizeof copy ? size : sizeof copy - 1, copy, sizeof copy);
    return lstrcmpiA(copy, text) == 0;
}

bool FieldEquals(const char* field, size_t size, const char* text)
{
    char copy[kFieldCopySize];
    FieldToString(field, size < sizeof copy ? size : sizeof copy - 1, copy, sizeof copy);
    return lstrcmpA(copy, text) == 0;
}

void AsciiUpper(char* text, size_t size)
{
    for (size_t i = 0; i < size && text[i] != '\0'; ++i)
        if (text[i] >= 'a' && text[i] <= 'z')
            text[i] = static_cast<char>(text[i] - 'a' + 'A');
}

} // namespace kvb
