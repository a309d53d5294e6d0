// SPDX-License-Identifier: MIT
// Database files written byte by byte, independent of the library's own structures,
// so that a slip in the library's layout cannot hide behind the same slip here.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kt {

using Bytes = std::vector<uint8_t>;

struct PrefsImage {
    uint16_t word0 = 0;
    uint16_t pollingState = 1;
    int16_t defaultApp = -1;
    uint16_t word6 = 0, word8 = 1, word10 = 1, word12 = 1;
    uint16_t firstTimeFlag = 0;
    uint16_t launchPending = 0;
    std::string launchAppPath;
};

struct RecordImage {
    std::string name;
    std::string path;
    uint32_t wnd = 0;
    uint32_t reserved = 0;
    uint32_t newFlag = 0;
};

// The file offsets, written out once more on the test side.
constexpr size_t kOffCount = 0, kOffPolling = 4, kOffDefault = 6, kOffFirstTime = 16,
                 kOffPending = 18, kOffLaunchPath = 20, kHeader = 280, kRecord = 400;
constexpr size_t kRecName = 0, kRecPath = 128, kRecWnd = 388, kRecReserved = 392, kRecNewFlag = 396;

// A whole file: count (defaults to the number of records), Preferences, records.
Bytes MakeDb(const PrefsImage& prefs, const std::vector<RecordImage>& records, int count = -1);
Bytes InitialDb();   // the 280 bytes of a new file
Bytes RecordBytes(const RecordImage& record);

uint16_t Word(const Bytes& b, size_t offset);
uint32_t Dword(const Bytes& b, size_t offset);
void PutWord(Bytes& b, size_t offset, uint16_t value);
// Text of a fixed field, ending at its NUL or at the field's end.
std::string Text(const Bytes& b, size_t offset, size_t size);

// What a file says, decoded on the test side.
struct DbView {
    uint16_t count = 0;
    PrefsImage prefs;
    std::vector<RecordImage> records;   // as many as the file holds whole
};
DbView Parse(const Bytes& file);

} // namespace kt
