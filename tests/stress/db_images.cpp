// SPDX-License-Identifier: MIT
#include "stress/db_images.h"
#include <cstring>

namespace kt {

kt::Bytes DbOf(const kt::PrefsImage& prefs, const std::vector<kt::Bytes>& records, int count)
{
    // MakeDb gets the count but no records, so a caller can ask for a header that disagrees with
    // the bytes appended below; zero is taken as given.
    kt::Bytes file = kt::MakeDb(prefs, {}, count < 0 ? static_cast<int>(records.size()) : count);
    file.reserve(kt::kHeader + records.size() * kt::kRecord);
    for (const auto& record : records)
        file.insert(file.end(), record.begin(), record.end());
    return file;
}

std::vector<kt::Bytes> RecordsOf(const kt::Bytes& file)
{
    std::vector<kt::Bytes> records;
    // A partial record at the end is dropped: 280 + 400 + 399 bytes yield one record.
    for (size_t off = kt::kHeader; off + kt::kRecord <= file.size(); off += kt::kRecord)
        records.emplace_back(file.begin() + off, file.begin() + off + kt::kRecord);
    return records;
}

kt::Bytes WornRecord(std::mt19937& rng, const std::string& name, const std::string& path)
{
    kt::Bytes record(kt::kRecord);
    for (auto& byte : record)
        byte = static_cast<uint8_t>(rng() | 1);   // no NUL but the ones put below
    // The + 1 copies the NUL that ends the text among the nonzero filler; the text and its NUL
    // must fit the field.
    std::memcpy(&record[kt::kRecName], name.c_str(), name.size() + 1);
    std::memcpy(&record[kt::kRecPath], path.c_str(), path.size() + 1);
    return record;
}

bool LengthMatchesCount(const kt::Bytes& file)
{
    // The first test keeps Word from reading a count that a short file does not hold.
    return file.size() >= kt::kHeader && file.size() == kt::kHeader + kt::kRecord * kt::Word(file, kt::kOffCount);
}

} // namespace kt
