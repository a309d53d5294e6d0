// SPDX-License-Identifier: MIT
#include "registration/records.h"
#include "regdb/registry.h"
#include <cstring>

namespace kt {

// Helpers of two kinds: wrappers that run one maintenance step inside a session or lock of their
// own, and functions that build, cut up and read database images in memory. The session or lock is
// a local, so it lasts for just that one step and each call starts a new deadline.
BOOL AddInSession(kvb::RegistryRecord& record)
{
    kvb::RegDbSession db{kvb::Deadline(kvb::kSetupCallBoundMs)};
    return kvb::AddRegistry(db, record);
}

SHORT CheckDefaultInSession()
{
    kvb::RegDbSession db{kvb::Deadline(kvb::kSetupCallBoundMs)};
    return kvb::CheckDefaultApplication(db);
}

void SetZelkorDefaultInSession(const char* name)
{
    kvb::RegDbSession db{kvb::Deadline(kvb::kSetupCallBoundMs)};
    kvb::SetZelkorDefault(db, name);
}

BOOL DeleteUnderLock(const char* name)
{
    kvb::RegDbLock lock{kvb::Deadline(kvb::kSetupCallBoundMs)};
    return kvb::DeleteRegistry(lock, name);
}

std::vector<RecordImage> Named(const std::vector<std::string>& names)
{
    std::vector<RecordImage> records;
    for (const auto& name : names)
        records.push_back({name, "app.exe"});
    return records;
}

Bytes RecordAt(const Bytes& file, size_t index)
{
    // With 400-byte records, record 2 starts 800 bytes after the header. The file must hold the
    // whole record, as the index is not checked.
    size_t offset = kHeader + kRecord * index;
    return Bytes(file.begin() + offset, file.begin() + offset + kRecord);
}

Bytes WithRecords(const Bytes& header, const std::vector<Bytes>& records)
{
    // The argument may be a whole file, since just its first kHeader bytes are used. The count in
    // them is copied as it stands, whatever number of records follows.
    Bytes file(header.begin(), header.begin() + kHeader);
    for (const auto& r : records)
        file.insert(file.end(), r.begin(), r.end());
    return file;
}

std::vector<std::string> Names(const Bytes& file)
{
    std::vector<std::string> names;
    for (const auto& r : Parse(file).records)
        names.push_back(r.name);
    return names;
}

PrefsImage UnusualPrefs()
{
    PrefsImage p;
    p.word0 = 7;
    p.pollingState = 0;
    p.word6 = 5;
    p.word8 = 9;
    p.word10 = 0;
    p.word12 = 0xBEEF;
    p.launchPending = 1;
    p.launchAppPath = "C:\\Apps\\Scan\\scan.exe";
    return p;
}

} // namespace kt
