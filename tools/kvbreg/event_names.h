// SPDX-License-Identifier: MIT
// The names of the still-image events a scanner's buttons send, for the press log's
// listing: the well-known ones, as the SDK's header gives them.
#pragma once
#include <string>

namespace kvbreg {

// "scan to e-mail" for its GUID (in braces, letter case aside); empty for a GUID of a
// device's own, or any other text.
std::string EventName(const std::string& event);

} // namespace kvbreg
