// SPDX-License-Identifier: MIT
// What list and check tell of the live database beyond its contents: whether every user
// may write the real file, and whether this user's VirtualStore holds a copy of it that
// programs without a manifest see instead (Windows Vista and later).
#pragma once
#include "sharing.h"
#include "snapshot.h"
#include <string>
#include <vector>

namespace kvbreg {

struct ShadowCopy {
    bool present = false;
    DbSnapshot copy;
    std::vector<std::string> onlyInCopy;   // names, letter case aside, in file order
    std::vector<std::string> onlyInDb;
};

ShadowCopy FindShadowCopy(const DbSnapshot& live);

// One line each, for people; `brief` leaves the why and the cure to check.
std::string AccessText(const FileAccess& access, bool brief = false);
std::string ShadowText(const DbSnapshot& live, const ShadowCopy& shadow);

// Tells the copy on stdout when there is one; true then.
bool SayShadowCopy(const DbSnapshot& live);

// The JSON members "everyUserMayWrite" and "virtualStoreCopy", one line each.
std::vector<std::string> AccessJson(const DbSnapshot& live);

} // namespace kvbreg
