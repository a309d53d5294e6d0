// SPDX-License-Identifier: MIT
// The writing paths the seam test runs: for each, the files before the call and the file
// a successful call makes (both from the tests' own byte writer), the call itself, what
// its result says, and the bound it must return within.
#pragma once
#include "seam/seam_dll.h"
#include "support/dbimage.h"
#include <string>
#include <vector>

namespace kt {

// What a call's result says of the file.
enum class Truth {
    StoredOrNot,   // `succeeded` exactly when the new file is there, `failed` exactly when the old one is
    SeenStored,    // `succeeded` only when the new file is there (a read that may fail says 0)
    Fixed,         // always `succeeded`: the call reports nothing
};

struct SeamPath {
    std::string name;
    bool hasStart = true;   // false: no database before the call (first use)
    Bytes start;
    Bytes done;             // the file a successful call makes
    Truth truth = Truth::StoredOrNot;
    DWORD succeeded = 0;    // the result of a call that did its work
    DWORD failed = 0;       // and of one that did none
    DWORD again = 0;        // of the same call once the work is in the file
    DWORD boundMs = 0;
    bool holdOpen = false;  // the database held open without sharing delete during the call
    std::string fakeExec;   // WinExec's result for the press, when it is not to start anything
    // The press marks a start of its program in the timer and the mutex that every press
    // of the session shares, whatever its Windows directory.
    bool marksStart = false;
    DWORD (*call)(const SeamDll& dll, HWND window) = nullptr;
};

// The path of that name, with `window` as the running application's window; also
// "InstallUpdateLong", which only a finding runs.
SeamPath SeamPathNamed(const std::string& name, HWND window);
std::vector<std::string> SeamPathNames();

} // namespace kt
