// SPDX-License-Identifier: MIT
// kvbreg launch and launch-exe: a press of the button made through the library, and
// what became of it as the press's own entry in the press log tells.
#pragma once
#include "commands.h"

namespace kvbreg {

int RunLaunchByName(const Command& self, const Arguments& args);
int RunLaunchByCommand(const Command& self, const Arguments& args);

} // namespace kvbreg
