// SPDX-License-Identifier: MIT
// What the pack's runner asks of the system it runs on: its rights, its version and
// bitness, and one program run in a job of its own within a bound.
#pragma once
#include <string>
#include <vector>

namespace pack {

// Whether this process runs with an administrator's full rights (elevated, on Windows with
// UAC): a member of the Administrators group whose membership counts, and, where the
// system knows elevation, elevated.
bool RunsElevated();

struct WindowsVersion {
    bool nineX = false;      // the Windows 95/98/Me family
    bool stillImage = false; // with the still-image service (98 and later, 2000 and later)
    std::string text;        // "Windows 10.0.19045, 64-bit" ...
};

WindowsVersion SystemVersion();

// The family and era of a Windows version by Wine's name for it ("nt40", "winxp", "win10"
// ...); false for a name not known.
bool VersionByName(const std::string& name, WindowsVersion& version);

bool SixtyFourBitWindows();

struct RunResult {
    bool started = false;
    bool timedOut = false;
    unsigned long exitCode = 0;
    unsigned long error = 0;   // why it could not be started
    double seconds = 0;
};

// Runs `commandLine` in `dir` with its output (and that of every process it starts) into
// `log`, in a job that is ended with every process in it when the program has ended or
// has run `timeoutSeconds`.
RunResult RunInJob(const std::wstring& commandLine, const std::wstring& dir, const std::wstring& log,
                   unsigned timeoutSeconds);

std::wstring QuoteArgument(const std::wstring& argument);

} // namespace pack
