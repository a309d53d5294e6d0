// SPDX-License-Identifier: MIT
#include "snapshot.h"
#include "regdb/dblock.h"
#include "regdb/fieldtext.h"
#include "common/filehandle.h"
#include "regdb/header.h"
#include "regdb/regpath.h"
#include <algorithm>
#include <cstring>

namespace kvbreg {
namespace {

using kvb::FileHandle;

// Fills the decoded half of a snapshot from db.bytes, which must already be cut to what was read.
// A file too short for the whole header keeps records empty, though count may be set by then.
void Decode(DbSnapshot& db)
{
    const std::vector<unsigned char>& b = db.bytes;
    kvb::DbHeader header = kvb::DecodeHeader(b.data(), b.size());
    db.count = header.count;
    db.prefs = header.prefs;
    if (!db.HasWholeHeader())
        return;
    // The return above keeps this unsigned subtraction from wrapping. The division drops a record
    // cut short at the end.
    size_t whole = (b.size() - kvb::kRecordsOffset) / kvb::kRecordSize;
    // The smaller number wins: a count of 5 over 3 whole records gives 3, and a count of 3 over 5
    // gives 3 too, leaving stale records out.
    db.records.resize(std::min<size_t>(whole, db.count));
    if (!db.records.empty())
        std::memcpy(db.records.data(), &b[kvb::kRecordsOffset], db.records.size() * kvb::kRecordSize);
}

} // namespace

DbSnapshot ReadDbFile(const std::string& path)
{
    DbSnapshot db;
    db.path = path;
    // Sharing read, write and delete lets this open succeed beside a program that has the file
    // open for writing.
    FileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
        db.error = GetLastError();
        return db;
    }
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(file.get(), &size)) {
        db.error = GetLastError();
        return db;
    }
    db.opened = true;
    // The true length is kept apart from bytes, because FitOfLength and StaleRecords judge the
    // file by it even when bytes is capped.
    db.size = static_cast<unsigned long long>(size.QuadPart);
    // Whatever a file holds past the largest database says nothing more about it.
    db.bytes.resize(static_cast<size_t>(std::min<unsigned long long>(db.size, kLargestDb)));
    size_t got = 0;
    while (got < db.bytes.size()) {
        DWORD n = 0;
        DWORD want = static_cast<DWORD>(std::min<size_t>(db.bytes.size() - got, 1 << 20));
        // A failed read or an early end of file ends the loop, and the bytes got so far are still
        // decoded.
        if (!ReadFile(file.get(), &db.bytes[got], want, &n, nullptr) || n == 0)
            break;
        got += n;
    }
    // Cuts off the zero fill that no read reached, which Decode would otherwise take for records.
    db.bytes.resize(got);
    Decode(db);
    return db;
}

DbSnapshot ReadLiveDb()
{
    const char* path = kvb::RegPath();
    if (!path) {
        DbSnapshot db;
        // This error is neither of the two that missing() knows, so the snapshot counts as
        // unreadable.
        db.error = ERROR_BUFFER_OVERFLOW;   // the Windows directory gives no usable path
        return db;
    }
    // Held for the read alone, so that no change of the library's is seen half-made.
    // cppcheck-suppress unreadVariable
    const kvb::RegDbLock held{kvb::Deadline(kvb::kReadCallBoundMs)};
    return ReadDbFile(path);
}

// The indexes point into db.records, so a record that is counted but not held whole is not found.
// Duplicates of a name are all returned.
std::vector<size_t> RecordsNamed(const DbSnapshot& db, const std::string& name)
{
    kvb::TextMatcher matcher(name.c_str(), kvb::LetterCase::Ignored);
    std::vector<size_t> indexes;
    for (size_t i = 0; i < db.records.size(); ++i)
        if (matcher.Matches(db.records[i].AppName, kvb::kAppNameSize))
            indexes.push_back(i);
    return indexes;
}

// The index is zero-based and must be below db.records.size(); it is not checked here.
std::string RecordLabel(const DbSnapshot& db, size_t index)
{
    return "record " + std::to_string(index) + " \"" + FieldText(db.records[index].AppName, kvb::kAppNameSize) +
           "\": ";
}

LengthFit FitOfLength(const DbSnapshot& db)
{
    if (db.size < kvb::kRecordsOffset)
        return LengthFit::Damaged;
    unsigned long long need = kvb::RecordOffset(db.count);
    if (db.size == need)
        return LengthFit::Exact;
    // With a count of 2, a file of exactly 5 records has stale ones, while a file of 1 record is
    // damaged. The size comparison comes first so that the subtraction cannot wrap.
    return db.size > need && (db.size - need) % kvb::kRecordSize == 0 ? LengthFit::StaleRecords : LengthFit::Damaged;
}

unsigned long long StaleRecords(const DbSnapshot& db)
{
    unsigned long long need = kvb::RecordOffset(db.count);
    // A count of 3 in a file of 5 records gives 2; bytes that make no whole record are dropped by
    // the division.
    return db.size > need ? (db.size - need) / kvb::kRecordSize : 0;
}

std::string FieldText(const char* field, size_t size)
{
    return std::string(field, kvb::FieldLength(field, size));
}

} // namespace kvbreg
