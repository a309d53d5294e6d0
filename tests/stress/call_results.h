// SPDX-License-Identifier: MIT
// What each call of a caller process returned and how long it took, written by the child
// one line a call and read back by the test; and the final file held against all of them.
#pragma once
#include "support/dbimage.h"
#include <windows.h>
#include <string>
#include <vector>

namespace kt {

enum class CallKind { Install, Remove };

struct CallResult {
    CallKind kind = CallKind::Install;
    bool ok = false;   // InstallLaunchApp gave the message number; UnregisterLaunchApp TRUE
    DWORD ms = 0;      // from the call to its return
    std::string name;
};

// "install 1 1234 NAME": the kind, the result, the milliseconds, and the name last, as
// it holds spaces.
std::string CallLine(const CallResult& call);
bool WriteCallResults(const std::string& path, const std::vector<CallResult>& calls);
// Appends the calls a results file holds; false when it is missing or a line is not
// one CallLine writes.
bool ReadCallResults(const std::string& path, std::vector<CallResult>& calls);

// Where the file and the calls disagree, one line per kind of disagreement with the
// first few names: a stored install not there exactly once, a failed one that left a
// record, a removal that said it removed but the name is there, a failed one whose
// name is gone, an untouched name not there exactly once, a name nobody put there, a
// length that is not 280 + 400 x the count. Each name in `untouched` is in the starting
// file once and no call names it; each removed name is there once and no other call
// names it. Empty when everything agrees.
std::vector<std::string> Disagreements(const Bytes& file, const std::vector<std::string>& untouched,
                                       const std::vector<CallResult>& calls);

// "100 installs, 97 stored, the longest 8,123 ms; 100 removals, ...".
std::string CallSummary(const std::vector<CallResult>& calls);

} // namespace kt
