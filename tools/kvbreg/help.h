// SPDX-License-Identifier: MIT
// The tool's help texts.
#pragma once
#include "commands.h"

namespace kvbreg {

void PrintOverview();
void PrintCommandHelp(const Command& command);

} // namespace kvbreg
