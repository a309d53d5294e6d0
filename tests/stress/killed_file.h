// SPDX-License-Identifier: MIT
// Judging the file a killed call left behind. A call that removes or appends one record
// may be stopped at any moment; what it leaves must still be a database: whole records,
// each a byte-for-byte copy of one the file held (or of the one appended), in their old
// order, none missing but the one removed, and a whole Preferences block.
#pragma once
#include "support/dbimage.h"
#include <string>
#include <vector>

namespace kt {

struct KilledCall {
    std::vector<kt::Bytes> originals;   // the records before the call, in file order
    int removed = -1;                   // the one the call removes, if any
    kt::Bytes appended;                 // the one the call appends, if any
    kt::Bytes startPrefs;               // the 278-byte block before the call
    kt::Bytes endPrefs;                 // and after it; a removal is written only after it
};

// The Preferences bytes of a file, 278 of them after the count.
kt::Bytes PrefsBytes(const kt::Bytes& file);

// Empty when the file is a database the call may leave, else what is wrong with it.
std::string Damage(const kt::Bytes& file, const KilledCall& call);

// A short name for a state that passed Damage: "untouched", "done", "Preferences only",
// "appended", "removed", with ", a record past the count" when one was left there.
std::string StateName(const kt::Bytes& file, const KilledCall& call);

} // namespace kt
