// SPDX-License-Identifier: MIT
// Where the application's name ends in the command line the still-image service starts
// this program with: at a "#" that the service's own arguments follow. A name may hold
// "#" itself, and so may the service's arguments (a device path "\\?\usb#vid_04a9...",
// an event "#1").
#pragma once
#include <string>

namespace kvbenrol {

// The position of the last "#" that is followed by the end of the line, or by blanks
// and then "/Sti" (letter case aside), with blanks allowed before the end as well;
// std::string::npos when there is none.
size_t NameEnd(const std::string& commandLine);

} // namespace kvbenrol
