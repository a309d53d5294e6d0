// The still-image service's launch list as the platform keeps it: one registry value per
// application name under HKLM, holding the registered command line followed by the
// service's own arguments.
#pragma once
#include <map>
#include <string>

namespace kt {

using LaunchList = std::map<std::string, std::string>;

LaunchList ReadLaunchList();
void ClearLaunchList();
void PutLaunchEntry(const std::string& name, const std::string& value);

// The value the service stores for a registered command line.
std::string LaunchEntry(const std::string& commandLine);

} // namespace kt
