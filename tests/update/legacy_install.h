// SPDX-License-Identifier: MIT
// The legacy button manager as its installer left it: the program, its machine-wide Run
// entry and its Start menu shortcuts, among things that only look like them.
#pragma once
#include "setup.h"
#include <string>
#include <vector>

namespace kt {

struct LegacyInstall {
    std::vector<std::string> removed;   // files the update must delete
    std::vector<std::string> kept;      // files it must leave alone
    std::vector<std::string> faults;    // what could not be set up
};

LegacyInstall InstallLegacyManager(CaseSetup& setup);

// Run values that are not the manager's machine-wide entry, with what they hold.
struct RunValue {
    HKEY root;
    std::string name;
    std::string data;
    REGSAM view = 0;
};
std::vector<RunValue> OtherRunValues();

} // namespace kt
