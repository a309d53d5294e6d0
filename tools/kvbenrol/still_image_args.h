// SPDX-License-Identifier: MIT
// The still-image device and event of a press: the arguments that the service appends
// after the "#" of the registered command line, " /StiDevice:DEVICE /StiEvent:EVENT".
#pragma once
#include <string>

namespace kvbenrol {

struct StillImageArgs {
    std::string device;   // empty when the service gave none
    std::string event;
};

// Each value runs from its switch to the next blank (or, quoted, to its closing quote);
// the switches are found only after the "#" that ends the name (see NameEnd), letter
// case aside.
StillImageArgs StillImageArgsFrom(const std::string& commandLine);

} // namespace kvbenrol
