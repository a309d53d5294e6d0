// Record maintenance: add or update by name, delete by name, and the default application.
#pragma once
#include "regdb/layout.h"

namespace kvb {

constexpr char kZelkorName[] = "Zelkor Quorvane";
constexpr char kZelkorProName[] = "Zelkor Quorvane Pro";
constexpr char kKestrixFamily[] = "Kestrix";

// Updates every record of the same name (letter case ignored) or appends the record;
// record.NewFlag becomes 1 when it is appended. FALSE only when the record is new and
// the file already holds the most records its count can say.
BOOL AddRegistry(RegistryRecord& record);
// Removes every record of the name, letter case ignored. Always TRUE.
BOOL DeleteRegistry(const char* name);
// Keeps DefaultApp within the records; returns the stored value.
SHORT CheckDefaultApplication();
// Makes the maker's scanning application the default when it is the one named.
void SetZelkorDefault(const char* name);
// The FirstTimeFlag stored when `name` is appended.
BOOL FirstTimeNotification(const char* name);

} // namespace kvb
