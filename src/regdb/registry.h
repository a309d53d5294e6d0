// Record maintenance: add or update by name, delete by name, and the default application.
#pragma once
#include "regdb/dblock.h"
#include "regdb/regfile.h"

namespace kvb {

constexpr char kZelkorName[] = "Zelkor Quorvane";
constexpr char kZelkorProName[] = "Zelkor Quorvane Pro";
constexpr char kKestrixFamily[] = "Kestrix";

// A sequence of maintenance steps under the database lock, on one open handle of the
// file: a registration call's steps then cost one open, not one each.
class RegDbSession {
public:
    RegDbSession() : file_(OpenRegDB(RegDbAccess::ReadWrite)) {}
    bool valid() const { return file_.valid(); }
    HANDLE file() const { return file_.get(); }
private:
    RegDbLock lock_;      // taken before the file is opened, let go after it is closed
    RegDbHandle file_;
};

// Updates every record of the same name (letter case ignored) or appends the record;
// record.NewFlag becomes 1 when it is appended. FALSE when it was not stored: the file
// cannot be written, or the record is new and the file already holds the most records
// its count can say.
BOOL AddRegistry(const RegDbSession& db, RegistryRecord& record);
// As above in a session of its own; then, when it was stored, tells every top-level
// window of a record that has a window ("NewRegistry"), once per call.
BOOL AddRegistry(RegistryRecord& record);
// Posts "NewRegistry" for a record's window to every top-level window; nothing for none.
void AnnounceRegistry(const RegistryRecord& record);
// Removes every record of the name, letter case ignored. FALSE when one may still be
// in the file because it could not be written; TRUE otherwise, also when there was none.
BOOL DeleteRegistry(const char* name);
// CheckDefaultApplication, then DeleteRegistry, in one lock and one look at the file.
BOOL CheckDefaultAndDeleteRegistry(const char* name);
// Keeps DefaultApp within the records; returns the stored value.
SHORT CheckDefaultApplication(const RegDbSession& db);
SHORT CheckDefaultApplication();
// Makes the maker's scanning application the default when it is the one named.
void SetZelkorDefault(const RegDbSession& db, const char* name);
void SetZelkorDefault(const char* name);
// The FirstTimeFlag stored when `name` is appended.
BOOL FirstTimeNotification(const char* name);

} // namespace kvb
