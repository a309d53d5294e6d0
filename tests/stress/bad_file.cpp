// SPDX-License-Identifier: MIT
#include "stress/bad_file.h"
#include <random>

namespace kt {
namespace {

// Makes the bytes of a damaged database in one of six ways, picked by the index. One generator,
// seeded from both arguments, is passed by reference through the helpers, so adding, dropping or
// reordering a draw changes what later draws give. The record-based kinds write a header, append
// record bodies and may trim the end last.
constexpr char kNowhere[] = "C:\\nowhere\\";

class Maker {
public:
    // Unsigned arithmetic wraps, so any seed will do. Seed 2 with index 5 gives 2 x 7919 + 5 =
    // 15843.
    Maker(uint32_t seed, int index) : rng_(seed * 7919u + static_cast<uint32_t>(index)) {}

    // n is the divisor and must be above zero; the result runs from 0 to n - 1.
    int Below(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }
    uint16_t Word() { return static_cast<uint16_t>(rng_()); }

    kt::Bytes Noise(size_t n)
    {
        kt::Bytes b(n);
        for (auto& byte : b)
            byte = static_cast<uint8_t>(rng_());
        return b;
    }

    // Text without NUL, and never a dot or a path separator, so that a command line
    // made of it stays inside the folder it starts in.
    std::string Text(size_t n)
    {
        static const char plain[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 _-+#&\"'";
        std::string s;
        for (size_t i = 0; i < n; ++i) {
            // About one character in four is from 0x80 to 0xFF; the - 1 below keeps the literal's
            // own NUL out.
            if (Below(4) == 0)
                s += static_cast<char>(0x80 + Below(0x80));
            else
                s += plain[Below(sizeof plain - 1)];
        }
        return s;
    }

    std::mt19937& rng() { return rng_; }

private:
    std::mt19937 rng_;
};

// A record whose command line starts nothing; with `full`, neither text has its NUL.
kt::Bytes SafeRecord(Maker& m, bool full, BadFile& file)
{
    std::string name = m.Text(full ? 128 : 1 + m.Below(100));
    // With `full`, the 11 characters of the prefix leave 249 to draw, 260 in all.
    std::string path = kNowhere + m.Text(full ? 260 - (sizeof kNowhere - 1) : m.Below(120));
    kt::Bytes record = m.Noise(kt::kRecord);
    // Cleared before the texts go in, so that bytes below kRecWnd that no text covers are zero,
    // not noise.
    std::fill(record.begin(), record.begin() + kt::kRecWnd, 0);
    std::copy(name.begin(), name.end(), record.begin() + kt::kRecName);
    std::copy(path.begin(), path.end(), record.begin() + kt::kRecPath);
    file.names.push_back(name);
    file.paths.push_back(path);
    return record;
}

// A count that says more or fewer records than there are; now and then the most a
// count can say.
uint16_t WrongCount(Maker& m, int records)
{
    // Half of the draws give too few: with 4 records, 0 to 3. Six in sixteen give 1 to 5 too many,
    // here 5 to 9. With no records nothing smaller exists, so 1 to 3 is used.
    switch (m.Below(16)) {
    case 0: return 0xFFFF;
    case 1: return m.Word();
    case 2: case 3: case 4: case 5: case 6: case 7: return static_cast<uint16_t>(records + 1 + m.Below(5));
    default: return static_cast<uint16_t>(records ? m.Below(records) : 1 + m.Below(3));
    }
}

int16_t ExtremeDefault(Maker& m, int records)
{
    // With 4 records the last two values are 4 and 5, just past positions 0 to 3.
    const int16_t values[] = {0x7FFF, static_cast<int16_t>(0x8000), -1, -2, static_cast<int16_t>(records),
                              static_cast<int16_t>(records + 1)};
    return values[m.Below(sizeof values / sizeof values[0])];
}

BadFile Structured(Maker& m, bool texts, bool extremes, bool countOff)
{
    BadFile file;
    int records = m.Below(9);
    std::vector<kt::Bytes> bodies;
    for (int i = 0; i < records; ++i)
        bodies.push_back(SafeRecord(m, texts && m.Below(2) == 0, file));

    kt::PrefsImage prefs;
    if (extremes) {
        prefs.defaultApp = ExtremeDefault(m, records);
        prefs.pollingState = m.Below(2) ? m.Word() : 1;
        prefs.launchPending = m.Below(2) ? m.Word() : 1;
        prefs.firstTimeFlag = m.Word();
    }
    if (!file.paths.empty() && m.Below(2))
        prefs.launchAppPath = file.paths[m.Below(static_cast<int>(file.paths.size()))];
    // The count is passed apart from the bodies, which are appended below, so the two can differ.
    file.bytes = kt::MakeDb(prefs, {}, countOff ? WrongCount(m, records) : records);
    if (texts && m.Below(2)) {
        std::string full = m.Text(260);
        std::copy(full.begin(), full.end(), file.bytes.begin() + kt::kOffLaunchPath);
    }
    for (const auto& body : bodies)
        file.bytes.insert(file.bytes.end(), body.begin(), body.end());
    // Takes off 1 to kRecord - 1 bytes, so part of the last record remains; its name and path stay
    // listed.
    if (m.Below(4) == 0 && file.bytes.size() > kt::kHeader)
        file.bytes.resize(file.bytes.size() - 1 - m.Below(kt::kRecord - 1));   // the last record cut short
    file.kind = std::string("records") + (countOff ? ", count off" : "") + (texts ? ", texts without NUL" : "") +
                (extremes ? ", extreme settings" : "");
    return file;
}

} // namespace

BadFile MakeBadFile(uint32_t seed, int index)
{
    Maker m(seed, index);
    switch (index % 6) {
    case 0: {
        BadFile file;
        // The length can be 0, an empty file; about one in three is all zeros.
        file.bytes = m.Below(3) ? m.Noise(m.Below(kt::kHeader)) : kt::Bytes(m.Below(kt::kHeader), 0);
        file.kind = "shorter than a header";
        return file;
    }
    case 1: {
        BadFile file;
        file.bytes = m.Noise(m.Below(4097));
        file.kind = "noise";
        return file;
    }
    case 2: return Structured(m, false, false, true);
    case 3: return Structured(m, true, false, m.Below(2) == 0);
    case 4: return Structured(m, false, true, m.Below(2) == 0);
    default: return Structured(m, true, true, true);
    }
}

} // namespace kt
