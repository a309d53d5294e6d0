// SPDX-License-Identifier: MIT
// The application's name in the command line that the still-image service starts this
// program with: the program's path, one space, the name, "#", then whatever arguments
// the service appends (the device and the event).
#pragma once
#include <string>

namespace kvbenrol {

// The name: everything between the program's path and the "#" that ends it (see
// NameEnd). False when there is no such "#" or the name before it is empty.
// ownFileName is this program's file name ("kvbenrol.exe"): the registered path is not
// quoted and may hold spaces, so the path ends where that name does.
bool ApplicationNameFrom(const std::string& commandLine, const std::string& ownFileName, std::string& name);

} // namespace kvbenrol
