// SPDX-License-Identifier: MIT
// Which Windows version a test program runs as, and so whether it runs in the still-image
// era (the 9x family from Windows 98 on, the NT family from Windows 2000 on: the service is
// there). Each program's version is stated in the build (kvb_add_test's VERSIONS, the
// prefix's default otherwise), which the prefix hands to Wine under the program's file
// name; the answer is read from there, not worked out with the library's own rule, so that
// a slip in the rule shows. On Windows, and in a prefix the suite did not make, the system
// is asked instead.
#pragma once
#include <string>

namespace kt {

// Wine's name of the version this program is shown ("nt40", "win98", "win10" ...): the
// prefix's entry for this program's file name, else the prefix's default; outside the
// suite's prefix the version the system reports (RtlGetVersion).
std::string StatedWindowsVersion();

// Whether the stated version is one of the still-image era.
bool TestRunsInStillImageEra();

} // namespace kt
