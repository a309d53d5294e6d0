// SPDX-License-Identifier: MIT
// The still-image service's launch list as the platform keeps it: one registry value per
// application name under HKLM, holding the registered command line followed by the
// service's own arguments.
#pragma once
#include <windows.h>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kt {

using LaunchList = std::map<std::string, std::string>;

// view: 0 for this program's own view of HKLM, or KEY_WOW64_32KEY / KEY_WOW64_64KEY.
LaunchList ReadLaunchList(REGSAM view = 0);
// The value kept for one name, if there is one.
std::optional<std::string> LaunchListEntry(const std::string& name, REGSAM view = 0);
void ClearLaunchList();
// Takes these names out again: in the still-image era every installed name also lands
// in the list, and a test that installs hundreds of names takes them out when done.
void ForgetLaunchEntries(const std::vector<std::string>& names);
void PutLaunchEntry(const std::string& name, const std::string& value);

// The value the service stores for a registered command line.
std::string LaunchEntry(const std::string& commandLine);

// A scanner and its scan button's event, as the service names them.
constexpr char kStillImageDevice[] = "{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\0000";
constexpr char kScanButtonEvent[] = "{A6C5A715-8C6E-11D2-977A-0000F87A926F}";

// What the service runs for a stored value on a press of that button: the device and
// the event in place of %1 and %2.
std::string FilledLaunchEntry(std::string value);

} // namespace kt
