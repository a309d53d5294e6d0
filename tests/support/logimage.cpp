// SPDX-License-Identifier: MIT
#include "support/logimage.h"
#include "support/files.h"
#include <windows.h>
#include <algorithm>
#include <cstring>

namespace kt {
namespace {

// Decodes the press log on the test side and makes log images with a chosen version, size and next
// number. ParseLog checks the header and turns the used slots into entries sorted by number,
// newest first, which NewestEntry relies on. Header and entries each carry an FNV-1a checksum,
// recomputed here and compared with the stored one.
uint32_t Fnv1a(const uint8_t* p, size_t n)
{
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < n; ++i) {
        hash ^= p[i];
        hash *= 16777619u;
    }
    return hash;
}

LogEntryImage Entry(const Bytes& file, size_t slot)
{
    size_t at = kLogHeader + kLogEntry * slot;
    LogEntryImage e;
    e.slot = slot;
    e.number = Dword(file, at);
    Bytes copy(file.begin() + at, file.begin() + at + kLogEntry);
    // The entry's sum is taken with its own checksum field as zero, so the field is blanked in a
    // copy before hashing.
    std::memset(&copy[4], 0, 4);
    e.checksumOk = Fnv1a(copy.data(), copy.size()) == Dword(file, at + 4);
    e.call = Word(file, at + 16);
    e.outcome = Word(file, at + 18);
    e.processId = Dword(file, at + 20);
    e.argumentLength = Dword(file, at + 24);
    e.recordIndex = Dword(file, at + 28);
    e.window = Dword(file, at + 32);
    e.result = Dword(file, at + 36);
    e.argument = Text(file, at + 40, 260);
    e.program = Text(file, at + 300, 260);
    e.recordName = Text(file, at + 560, 128);
    e.recordCommand = Text(file, at + 688, 260);
    e.device = Text(file, at + 948, 128);
    e.event = Text(file, at + 1076, 64);
    return e;
}

void PutLogWord(Bytes& b, size_t at, uint16_t value)
{
    b[at] = static_cast<uint8_t>(value);
    b[at + 1] = static_cast<uint8_t>(value >> 8);
}

void PutLogDword(Bytes& b, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

} // namespace

Bytes MakeLogImage(uint16_t version, size_t size, uint32_t next)
{
    // The buffer holds at least a whole header while the fields are written; the resize at the end
    // cuts it to the size asked for, so a truncated header can be made.
    Bytes b(size < kLogHeader ? kLogHeader : size);
    // Fills the image with a repeating non-zero-based pattern (3, 10, 17 and so on), so bytes that
    // are later changed or cleared can be told from the original ones.
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<uint8_t>(i * 7 + 3);
    std::memcpy(b.data(), "KVBPRESS", 8);
    PutLogWord(b, 8, version);
    PutLogWord(b, 10, kLogHeader);
    PutLogWord(b, 12, kLogEntry);
    PutLogWord(b, 14, kLogSlots);
    PutLogDword(b, 16, next);
    // Covers the first 20 bytes, so it must follow every header field before it.
    PutLogDword(b, 20, Fnv1a(b.data(), 20));
    b.resize(size);
    return b;
}

std::string PressLogPath()
{
    std::string db = RegDbPath();
    return db.substr(0, db.size() - 3) + "LOG";
}

Bytes ReadLog() { return ReadFileBytes(PressLogPath()); }

void RemoveLog()
{
    RemoveName(PressLogPath());
    // Neither a rename nor a file delete removes a directory, so one standing at the log's path is
    // removed here, provided it is empty.
    RemoveDirectoryA(PressLogPath().c_str());
}

LogView ParseLog(const Bytes& file)
{
    LogView view;
    // Any other size yields a default view; past this check, Entry can read each slot without
    // leaving the file.
    if (file.size() != kLogSize)
        return view;
    view.next = Dword(file, 16);
    view.header = std::memcmp(file.data(), "KVBPRESS", 8) == 0 && Word(file, 8) == 1 && Word(file, 10) == kLogHeader &&
                  Word(file, 12) == kLogEntry && Word(file, 14) == kLogSlots && Fnv1a(file.data(), 20) == Dword(file, 20);
    for (size_t slot = 0; slot < kLogSlots; ++slot) {
        LogEntryImage e = Entry(file, slot);
        // Number 0 marks an unused slot. Entries with a bad checksum are kept, with checksumOk
        // false, and a bad header does not stop the reading either.
        if (e.number != 0)
            view.entries.push_back(e);
    }
    std::sort(view.entries.begin(), view.entries.end(),
              [](const LogEntryImage& a, const LogEntryImage& b) { return a.number > b.number; });
    return view;
}

LogView ReadLogView() { return ParseLog(ReadLog()); }

LogEntryImage NewestEntry()
{
    LogView view = ReadLogView();
    // An empty log gives a default entry, not a failure.
    return view.entries.empty() ? LogEntryImage{} : view.entries.front();
}

} // namespace kt
