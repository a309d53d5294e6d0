// SPDX-License-Identifier: MIT
#include "stress/killed_file.h"
#include <map>

namespace kt {
namespace {

// Filled by Read as it goes: removedGone and appendedIn are set only when it finds no fault, so
// after an early return they are still false.
struct Reading {
    std::vector<int> counted;   // the original index of each counted record, the appended one last
    int pastCount = 0;          // whole records after the counted ones
    bool removedGone = false;
    bool appendedIn = false;
    bool twice = false;
};

int IndexOf(const std::map<kt::Bytes, int>& index, const kt::Bytes& record)
{
    auto it = index.find(record);
    return it == index.end() ? -1 : it->second;
}

// Reads the records of a file that passed the length and Preferences checks.
std::string Read(const kt::Bytes& file, const KilledCall& call, Reading& reading)
{
    std::map<kt::Bytes, int> index;
    // emplace keeps the first index for equal bytes, so the originals must differ from each other:
    // the later of two equal ones would never be marked seen.
    for (size_t i = 0; i < call.originals.size(); ++i)
        index.emplace(call.originals[i], static_cast<int>(i));
    // One past the last original, so the order check lets the appended record stand only after
    // them: with three originals it has index 3.
    const int appendedIndex = static_cast<int>(call.originals.size());
    if (!call.appended.empty())
        index.emplace(call.appended, appendedIndex);

    const size_t count = kt::Word(file, kt::kOffCount);
    const size_t whole = (file.size() - kt::kHeader) / kt::kRecord;
    std::vector<bool> seen(call.originals.size() + 1, false);
    int last = -1;
    for (size_t k = 0; k < whole; ++k) {
        size_t off = kt::kHeader + k * kt::kRecord;
        int i = IndexOf(index, kt::Bytes(file.begin() + off, file.begin() + off + kt::kRecord));
        if (i < 0)
            return "record " + std::to_string(k) + " is no whole copy of any record";
        // A record past the count must still be a whole copy, but its order is not checked and it
        // is not marked seen: an original found only here counts as lost, unless it is the removed
        // one.
        if (k >= count) {
            ++reading.pastCount;
            continue;
        }
        // An equal index passes here and sets `twice` instead: indexes 0, 2, 2 are a repeat, 0, 2,
        // 1 a broken order.
        if (i < last)
            return "record " + std::to_string(k) + " is out of its old order";
        reading.twice = reading.twice || i == last;
        last = i;
        seen[i] = true;
        reading.counted.push_back(i);
    }
    for (size_t i = 0; i < call.originals.size(); ++i)
        if (!seen[i] && static_cast<int>(i) != call.removed)
            return "record " + std::to_string(i) + " is lost";
    reading.removedGone = call.removed >= 0 && !seen[call.removed];
    reading.appendedIn = seen[appendedIndex];
    return "";
}

} // namespace

kt::Bytes PrefsBytes(const kt::Bytes& file)
{
    if (file.size() < kt::kHeader)
        return {};
    return kt::Bytes(file.begin() + 2, file.begin() + kt::kHeader);
}

std::string Damage(const kt::Bytes& file, const KilledCall& call)
{
    // The size is tested first because the subtraction is unsigned: a file shorter than the header
    // would wrap to a huge length.
    if (file.size() < kt::kHeader || (file.size() - kt::kHeader) % kt::kRecord != 0)
        return "length " + std::to_string(file.size()) + " is not a header and whole records";
    const size_t count = kt::Word(file, kt::kOffCount);
    const size_t whole = (file.size() - kt::kHeader) / kt::kRecord;
    if (count > whole)
        return "the count " + std::to_string(count) + " promises records the file lacks (" + std::to_string(whole) + ")";
    // A call stopped between writing records and writing the count or cutting the file
    // to length leaves at most the one record it appends or drops past the count.
    if (whole > count + 1)
        return std::to_string(whole - count) + " records past the count";
    kt::Bytes prefs = PrefsBytes(file);
    if (prefs != call.startPrefs && prefs != call.endPrefs)
        return "the Preferences block is neither the old one nor the new one";
    Reading reading;
    std::string wrong = Read(file, call, reading);
    if (!wrong.empty())
        return wrong;
    if (reading.twice)
        return "a record is counted twice";
    // Preferences are written before the record is removed, so a missing record beside the old
    // block means the order was broken; new Preferences with the record still there are allowed.
    if (reading.removedGone && prefs != call.endPrefs)
        return "the record was removed before the Preferences were changed";
    return "";
}

std::string StateName(const kt::Bytes& file, const KilledCall& call)
{
    Reading reading;
    // The text Read returns is dropped, since the file is expected to have passed Damage, whose
    // length check Read's arithmetic needs.
    Read(file, call, reading);
    bool prefsChanged = PrefsBytes(file) != call.startPrefs;
    bool recordChanged = reading.removedGone || reading.appendedIn;
    // A record change outranks a Preferences change, so a finished removal is named "removed".
    std::string name = recordChanged ? (call.appended.empty() ? "removed" : "appended")
                                     : (prefsChanged ? "Preferences only" : "untouched");
    if (reading.pastCount)
        name += ", a record past the count";
    return name;
}

} // namespace kt
