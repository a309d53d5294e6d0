// SPDX-License-Identifier: MIT
// For "kvbreg check": a registered program that any user could replace. A press starts the
// program in the session of whoever presses, an administrator included, so a program file,
// or a folder on the way to it, that standard users may write lets one of them choose
// what another user runs.
#pragma once
#include "snapshot.h"
#include <string>
#include <vector>

namespace kvbreg {

// "" when no standard user may change the program or a folder on its way, else what they
// may change: the program file itself; the program's folder (a file added there, a DLL the
// program loads from its own folder, or the program deleted and put back); a folder above
// (one on the way deleted or renamed and put back). Judged from each DACL by the rights of
// the groups every user is in (Users, Authenticated Users, Everyone, INTERACTIVE); under
// Wine a DACL is the Unix mode bits.
std::string PlantableText(const std::string& programPath);

// One problem per record whose program PlantableText finds open.
void AddTrustProblems(const DbSnapshot& db, std::vector<std::string>& problems);

} // namespace kvbreg
