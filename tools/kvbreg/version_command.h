// SPDX-License-Identifier: MIT
// kvbreg version (also --version and -V): the numbers of the version resources.
#pragma once
#include "commands.h"

namespace kvbreg {

int RunVersion(const Command& self, const Arguments& args);

} // namespace kvbreg
