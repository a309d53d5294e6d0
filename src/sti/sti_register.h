// Entering an application into, or removing it from, the still-image service's launch list.
#pragma once
#include <windows.h>
#include <cstddef>

namespace kvb {

// The command line registered for an application: the directory part of appPath
// (everything before its last backslash), "\kvbenrol.exe ", the name, "#". When appPath
// begins with a quoted program path, the directory is taken inside the quotes and
// kept quoted: "DIR\kvbenrol.exe" NAME#.
// False, with out left empty, when it would not fit in outSize bytes.
bool BuildEnrolCommandLine(const char* appName, const char* appPath, char* out, size_t outSize);

// Enters the application into the service's launch list under its name, with the
// command line built by BuildEnrolCommandLine. True when the service was reached and
// asked, whatever it answered. Acts only in the still-image era; a name or command line
// beyond the service's 260-character limits is not handed to it at all.
bool StiRegister(const char* appName, const char* appPath);
// Removes the application by name, under the same conditions.
void StiUnregister(const char* appName);

} // namespace kvb
