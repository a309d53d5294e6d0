// SPDX-License-Identifier: MIT
#pragma once

namespace kvb {

// Deletes every shortcut in the current user's and the common Start menu, at any depth,
// whose target's file name is "kvbwatch.exe" (any letter case), and the target itself.
// The calling thread must have COM initialised.
void RemoveStartMenuShortcuts();

} // namespace kvb
