// SPDX-License-Identifier: MIT
#include "write_refusal.h"
#include "listing.h"
#include "text_out.h"
#include "regdb/dblock.h"
#include "common/filehandle.h"
#include "common/ownfile.h"

namespace kvbreg {

// The open itself is the test, and the handle closes on return. The error is read before that
// close, so closing cannot replace it.
DWORD WriteRefusal(const std::string& path)
{
    // Opened as the library's own write open opens it: as itself, never through a link.
    kvb::FileHandle file(kvb::OpenOwnFile(path.c_str(), GENERIC_READ | GENERIC_WRITE, kvb::kShareAll));
    return file.get() == INVALID_HANDLE_VALUE ? GetLastError() : 0;
}

std::string RefusalText(DWORD error)
{
    std::string text = "error " + std::to_string(error);
    switch (error) {
    case ERROR_ACCESS_DENIED: return text + ": access is denied";
    case ERROR_SHARING_VIOLATION: return text + ": another program holds it open";
    case ERROR_WRITE_PROTECT: return text + ": the medium is write-protected";
    case ERROR_CANT_ACCESS_FILE: return text + ": the name is a link, which the library never writes through";
    default: return text;
    }
}

// The attributes are asked afresh, and the first cause that fits is named. A directory is tested
// before a link, so a junction, which is both, is called a directory.
std::string WriteRefusalText(const std::string& path, DWORD error)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return "it is a directory";
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return "the name is a link, which the library never writes through";
    // The attribute is blamed only for a denied access: a read-only file that fails with a sharing
    // violation is reported as held by another program.
    if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_READONLY))
        return "it is read-only";
    return RefusalText(error);
}

// Rules causes out in order, from the file to its count to the lock, so each answer relies on the
// earlier tests having passed. The snapshot may be older than the file, which WriteRefusal opens
// anew.
std::string WhyNotStored(const DbSnapshot& db, const std::string& newName)
{
    // The path is empty when ReadLiveDb found no usable one, and then there is nothing to ask
    // about.
    DWORD attributes = db.path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(db.path.c_str());
    if (!db.opened && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return "the database cannot be written (" + db.path + " is a directory)";
    if (!db.opened)
        return UnreadableText(db);
    DWORD refusal = WriteRefusal(db.path);
    if (refusal)
        return "the database cannot be written (" + WriteRefusalText(db.path, refusal) + ")";
    // A full count stops only a name that has no record yet, so an empty newName or one already
    // held goes on to the lock.
    if (!newName.empty() && kvb::CountIsFull(db.count) && RecordsNamed(db, newName).empty()) {
        // Fewer whole records than the count means that the count is wrong, not that the database
        // is full.
        if (db.records.size() < db.count)
            return "the database's count says " + std::to_string(db.count) +
                   " records, the most it can say, but the file holds " + Counted(db.records.size(), "whole record") +
                   ": it is damaged (see kvbreg check)";
        return "the database is full (" + std::to_string(kvb::kMaxRecordCount) + " records)";
    }
    // Reached only when the file can be written and has room, which leaves the lock: either it
    // cannot be opened at all, or it was held too long.
    if (!kvb::RegDbLockOpens())
        return "the database lock cannot be had (its name is taken by another kind of object, or it cannot be "
               "opened): nothing is stored without it";
    return "the database cannot be written now: another process held its lock past the call's bound";
}

} // namespace kvbreg
