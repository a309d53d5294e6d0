#include "stress/db_images.h"
#include <cstring>

namespace stress {

kt::Bytes DbOf(const kt::PrefsImage& prefs, const std::vector<kt::Bytes>& records, int count)
{
    kt::Bytes file = kt::MakeDb(prefs, {}, count < 0 ? static_cast<int>(records.size()) : count);
    file.reserve(kt::kHeader + records.size() * kt::kRecord);
    for (const auto& record : records)
        file.insert(file.end(), record.begin(), record.end());
    return file;
}

std::vector<kt::Bytes> RecordsOf(const kt::Bytes& file)
{
    std::vector<kt::Bytes> records;
    for (size_t off = kt::kHeader; off + kt::kRecord <= file.size(); off += kt::kRecord)
        records.emplace_back(file.begin() + off, file.begin() + off + kt::kRecord);
    return records;
}

kt::Bytes WornRecord(std::mt19937& rng, const std::string& name, const std::string& path)
{
    kt::Bytes record(kt::kRecord);
    for (auto& byte : record)
        byte = static_cast<uint8_t>(rng() | 1);   // no NUL but the ones put below
    std::memcpy(&record[kt::kRecName], name.c_str(), name.size() + 1);
    std::memcpy(&record[kt::kRecPath], path.c_str(), path.size() + 1);
    return record;
}

bool LengthMatchesCount(const kt::Bytes& file)
{
    return file.size() >= kt::kHeader && file.size() == kt::kHeader + kt::kRecord * kt::Word(file, kt::kOffCount);
}

std::string Difference(const kt::Bytes& actual, const kt::Bytes& expected)
{
    auto count = [](const kt::Bytes& b) { return b.size() >= 2 ? std::to_string(kt::Word(b, 0)) : "-"; };
    std::string text = "length " + std::to_string(actual.size()) + " (expected " + std::to_string(expected.size()) +
                       "), count " + count(actual) + " (expected " + count(expected) + ")";
    size_t n = actual.size() < expected.size() ? actual.size() : expected.size();
    for (size_t i = 0; i < n; ++i) {
        if (actual[i] != expected[i]) {
            text += ", first difference at offset " + std::to_string(i);
            if (i >= kt::kHeader)
                text += " (record " + std::to_string((i - kt::kHeader) / kt::kRecord) + ", byte " +
                        std::to_string((i - kt::kHeader) % kt::kRecord) + ")";
            break;
        }
    }
    return text;
}

} // namespace stress
