// SPDX-License-Identifier: MIT
// Entering an application into, or removing it from, the still-image service's launch list.
#pragma once
#include <windows.h>
#include <cstddef>

struct IStillImageW;

namespace kvb {

// The command line registered for an application: the directory part of appPath
// (everything before its last backslash), "\kvbenrol.exe ", the name, "#". When appPath
// begins with a quoted program path, the directory is taken inside the quotes and
// kept quoted: "DIR\kvbenrol.exe" NAME#.
// False, with out left empty, when it would not fit in outSize bytes.
bool BuildEnrolCommandLine(const char* appName, const char* appPath, char* out, size_t outSize);

// One conversation with the still-image service on the calling thread: COM, the service
// library and one interface of it, obtained when the first application is handed over
// and given back (interface released, COM uninitialised) when the session ends. A list
// of applications entered in one session pays for that once, not once per application.
// Acts only in the still-image era; a name or command line beyond the service's
// 260-character limits is not handed to it at all, and needs no session. The service
// library, once loaded, stays loaded in the process: loading it costs more than a
// registration does (measured only under Wine).
class StiSession {
public:
    StiSession() = default;
    ~StiSession();
    StiSession(const StiSession&) = delete;
    StiSession& operator=(const StiSession&) = delete;
    // Enters the application under its name, with the command line built by
    // BuildEnrolCommandLine. True when the service was reached and asked, whatever it
    // answered.
    bool Register(const char* appName, const char* appPath);
    // Removes the application by name.
    void Unregister(const char* appName);
private:
    IStillImageW* Service();
    bool started_ = false;
    bool comInitialized_ = false;
    IStillImageW* sti_ = nullptr;
};

// The same, each in a session of its own.
bool StiRegister(const char* appName, const char* appPath);
void StiUnregister(const char* appName);

} // namespace kvb
