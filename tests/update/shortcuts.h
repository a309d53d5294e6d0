// SPDX-License-Identifier: MIT
// Shell shortcuts made the way an installer makes them, and the Start menu folders.
#pragma once
#include <string>

namespace kt {

// The folder of a CSIDL_ value as the shell reports it now, or "" when it has none.
std::string ShellFolder(int csidl);
// Writes a .lnk file at linkPath that points to target (IShellLinkA, IPersistFile::Save).
bool MakeShortcut(const std::string& linkPath, const std::string& target);
// The target path a shortcut file holds, or "" when it does not load as one.
std::string ShortcutTarget(const std::string& linkPath);

} // namespace kt
