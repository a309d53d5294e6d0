// SPDX-License-Identifier: MIT
#include "support/dbimage.h"
#include <cstring>

namespace kt {

// Builds database files as raw bytes from plain structs and decodes such files back, so tests can
// compare contents field by field. MakeDb fills a zeroed header through the little-endian writers
// and appends one RecordBytes block per record; Parse walks the same offsets in reverse. The
// writers index without a bounds check, so the buffer must already have its full size.
void PutWord(Bytes& b, size_t offset, uint16_t value)
{
    b[offset] = value & 0xFF;
    b[offset + 1] = value >> 8;
}

static void PutDword(Bytes& b, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        b[offset + i] = (value >> (8 * i)) & 0xFF;
}

static void PutText(Bytes& b, size_t offset, size_t size, const std::string& text)
{
    // Text longer than the field is cut, and one that fills it gets no NUL: a 128-character name
    // uses all 128 bytes, which is why Text also stops at the field's end.
    std::memcpy(&b[offset], text.data(), text.size() < size ? text.size() : size);
}

uint16_t Word(const Bytes& b, size_t offset)
{
    // Unlike Text, at() throws when the offset runs past the data. Bytes 34 12 give 0x1234.
    return static_cast<uint16_t>(b.at(offset) | b.at(offset + 1) << 8);
}

uint32_t Dword(const Bytes& b, size_t offset)
{
    // The cast comes before the shift because a uint16_t promotes to signed int, where a high word
    // of 0x8000 or more would overflow.
    return Word(b, offset) | static_cast<uint32_t>(Word(b, offset + 2)) << 16;
}

std::string Text(const Bytes& b, size_t offset, size_t size)
{
    std::string s;
    for (size_t i = 0; i < size && offset + i < b.size() && b[offset + i]; ++i)
        s += static_cast<char>(b[offset + i]);
    return s;
}

Bytes RecordBytes(const RecordImage& r)
{
    Bytes b(kRecord, 0);
    PutText(b, kRecName, 128, r.name);
    PutText(b, kRecPath, 260, r.path);
    PutDword(b, kRecWnd, r.wnd);
    PutDword(b, kRecReserved, r.reserved);
    PutDword(b, kRecNewFlag, r.newFlag);
    return b;
}

Bytes MakeDb(const PrefsImage& p, const std::vector<RecordImage>& records, int count)
{
    Bytes b(kHeader, 0);
    // A count of zero or more is written as given, even if it disagrees with the records: count 5
    // with two records gives 1080 bytes that claim five.
    PutWord(b, kOffCount, static_cast<uint16_t>(count < 0 ? records.size() : count));
    PutWord(b, 2, p.word0);
    PutWord(b, kOffPolling, p.pollingState);
    PutWord(b, kOffDefault, static_cast<uint16_t>(p.defaultApp));
    PutWord(b, 8, p.word6);
    PutWord(b, 10, p.word8);
    PutWord(b, 12, p.word10);
    PutWord(b, 14, p.word12);
    PutWord(b, kOffFirstTime, p.firstTimeFlag);
    PutWord(b, kOffPending, p.launchPending);
    PutText(b, kOffLaunchPath, 260, p.launchAppPath);
    for (const auto& r : records) {
        Bytes rec = RecordBytes(r);
        b.insert(b.end(), rec.begin(), rec.end());
    }
    return b;
}

Bytes InitialDb()
{
    return MakeDb(PrefsImage{}, {});
}

DbView Parse(const Bytes& file)
{
    DbView v;
    Bytes b = file;
    // Only the copy is padded, so a short file reads as zeros in the header without gaining
    // records.
    if (b.size() < kHeader)
        b.resize(kHeader, 0);
    v.count = Word(b, kOffCount);
    v.prefs.word0 = Word(b, 2);
    v.prefs.pollingState = Word(b, kOffPolling);
    v.prefs.defaultApp = static_cast<int16_t>(Word(b, kOffDefault));
    v.prefs.word6 = Word(b, 8);
    v.prefs.word8 = Word(b, 10);
    v.prefs.word10 = Word(b, 12);
    v.prefs.word12 = Word(b, 14);
    v.prefs.firstTimeFlag = Word(b, kOffFirstTime);
    v.prefs.launchPending = Word(b, kOffPending);
    v.prefs.launchAppPath = Text(b, kOffLaunchPath, 260);
    // The records come from the file's length, not its count word; 1079 bytes hold one whole
    // record, and the remaining 399 bytes are ignored.
    for (size_t off = kHeader; off + kRecord <= file.size(); off += kRecord) {
        RecordImage r;
        r.name = Text(file, off + kRecName, 128);
        r.path = Text(file, off + kRecPath, 260);
        r.wnd = Dword(file, off + kRecWnd);
        r.reserved = Dword(file, off + kRecReserved);
        r.newFlag = Dword(file, off + kRecNewFlag);
        v.records.push_back(r);
    }
    return v;
}

} // namespace kt
