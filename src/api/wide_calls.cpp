// SPDX-License-Identifier: MIT
// The wide-character entry points of the calls that take text. The records hold ANSI
// text: each argument is converted to the ANSI code page exactly (a command line's
// program path by its short form when it does not), or the call is refused with its
// failure result and one trace line. Each then makes the ANSI call, which takes its lock.
#include "kvbreg32.h"
#include "common/ansi_command_line.h"
#include "common/ansi_text.h"
#include "common/trace.h"

using namespace kvb;

namespace {

// A name converts exactly or is refused: no other name stands for it.
bool NameConverts(const AnsiText& name)
{
    if (!name.exact())
        TraceError("kvbreg32: an application name holds characters that the ANSI code page %lu cannot hold; "
                   "the call is refused\n", GetACP());
    return name.exact();
}

bool CommandLineConverts(const AnsiCommandLine& line)
{
    if (line.fit() == CommandLineFit::Arguments)
        TraceError("kvbreg32: the arguments of a command line hold characters that the ANSI code page %lu cannot "
                   "hold; the call is refused\n", GetACP());
    else if (line.fit() == CommandLineFit::TooLong)
        TraceError("kvbreg32: a command line is longer than %lu characters, which no program is started with; "
                   "the call is refused\n", 32767);
    else if (line.fit() == CommandLineFit::NoShortForm)
        TraceError("kvbreg32: a program's path holds characters that the ANSI code page %lu cannot hold, and it has "
                   "no short (8.3) form that does; the call is refused\n", GetACP());
    return line.usable();
}

} // namespace

UINT WINAPI InstallLaunchAppW(LPCWSTR appName, LPCWSTR commandLine)
{
    AnsiText name(appName);
    if (!NameConverts(name))
        return 0;
    AnsiCommandLine line(commandLine);
    if (!CommandLineConverts(line))
        return 0;
    return InstallLaunchApp(name.get(), line.get());
}

UINT WINAPI RegisterLaunchAppW(HWND window, LPCWSTR appName, LPCWSTR commandLine, DWORD unused)
{
    AnsiText name(appName);
    if (!NameConverts(name))
        return 0;
    AnsiCommandLine line(commandLine);
    if (!CommandLineConverts(line))
        return 0;
    return RegisterLaunchApp(window, name.get(), line.get(), unused);
}

BOOL WINAPI UnregisterLaunchAppW(LPCWSTR appName)
{
    AnsiText name(appName);
    if (!NameConverts(name))
        return FALSE;
    return UnregisterLaunchApp(name.get());
}

DWORD WINAPI PushLaunchPendingW(LPCWSTR commandLine)
{
    // Converted as the registration converted it, so that the two name the same line.
    AnsiCommandLine line(commandLine);
    if (!CommandLineConverts(line))
        return 0;
    return PushLaunchPending(line.get());
}

BOOL WINAPI IsAppAloneW(LPCWSTR commandLine)
{
    AnsiCommandLine line(commandLine);
    if (!CommandLineConverts(line))
        return FALSE;
    return IsAppAlone(line.get());
}

BOOL WINAPI LaunchApplicationW(LPCWSTR appName)
{
    // No record holds a name the code page cannot: nothing is pressed for.
    AnsiText name(appName);
    if (!NameConverts(name))
        return TRUE;
    return LaunchApplication(name.get());
}

BOOL WINAPI LaunchExeW(LPCWSTR commandLine)
{
    AnsiCommandLine line(commandLine);
    if (!CommandLineConverts(line))
        return TRUE;
    return LaunchExe(line.get());
}
