// The still-image service's launch list as the tests leave it: in the still-image era
// every installed name also lands there, and a test that installs hundreds of names
// takes them out again.
#pragma once
#include <string>
#include <vector>

namespace stress {

void ForgetStillImageApps(const std::vector<std::string>& names);

} // namespace stress
