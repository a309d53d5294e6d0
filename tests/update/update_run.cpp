// SPDX-License-Identifier: MIT
#include "update_run.h"
#include "kvbreg32.h"
#include "machine_state.h"
#include "support/files.h"
#include "support/processes.h"
#include "support/stopwatch.h"

namespace kt {

// The version setting has to be in place before rundll32 starts and is held until the function
// returns. If it cannot be set, nothing is started and finished stays false.
UpdateRun RunThroughRundll32(const std::string& version, DWORD timeoutMs)
{
    // The version Wine shows a program is chosen by its file name.
    SavedValue appVersion(HKEY_CURRENT_USER, "Software\\Wine\\AppDefaults\\rundll32.exe", "Version");
    UpdateRun run;
    if (!appVersion.Set({REG_SZ, version}))
        return run;
    char system[MAX_PATH];
    GetSystemDirectoryA(system, sizeof system);
    kt::Stopwatch watch;
    kt::Process host = kt::Start("\"" + std::string(system) + "\\rundll32.exe\" \"" + kt::ExeDir() +
                                "\\kvbreg32.dll\",UpdateButtonSupport");
    run.finished = host.Wait(timeoutMs) != kt::kExitTimedOut;
    // Taken before a hanging host is killed, so the time covers the run or the full timeout but
    // not the kill.
    run.ms = watch.Ms();
    if (!run.finished)
        host.Kill();
    return run;
}

namespace {

DWORD WINAPI CallUpdate(LPVOID)
{
    UpdateButtonSupport(nullptr, nullptr, nullptr, 0);
    return 0;
}

} // namespace

UpdateRun RunDirect(DWORD timeoutMs)
{
    UpdateRun run;
    kt::Stopwatch watch;
    // The thread gets no pointer to anything in this function, since it may still be running when
    // a timeout makes the function return.
    HANDLE thread = CreateThread(nullptr, 0, CallUpdate, nullptr, 0, nullptr);
    if (!thread)
        return run;
    run.finished = WaitForSingleObject(thread, timeoutMs) == WAIT_OBJECT_0;
    run.ms = watch.Ms();
    // Closing the handle does not end the thread: after a timeout the call goes on in the
    // background.
    CloseHandle(thread);
    return run;
}

} // namespace kt
