// SPDX-License-Identifier: MIT
// The seam build of the DLL, loaded by its path for one run and unloaded after it: every
// run then starts as a new process's first call does (nothing of an earlier run kept in
// the library's memory), and the seam counts from the run's first call.
#pragma once
#include <windows.h>
#include <string>

namespace kt {

class SeamDll {
public:
    // Loads bin\seam\kvbreg32.dll beside the test program; ok() says whether it did.
    SeamDll();
    ~SeamDll();
    SeamDll(const SeamDll&) = delete;
    SeamDll& operator=(const SeamDll&) = delete;
    bool ok() const { return ok_; }

    // The seam (see seam.h): 0 counts, 1 fails call k with `error`, 2 ends the process at it.
    void Arm(int mode, LONG k, DWORD error) const { arm_(mode, k, error); }
    LONG Calls() const { return calls_(); }
    // The name of call k since the seam was armed, "" past them.
    std::string CallName(LONG k) const;

    // The exports, as a caller of the DLL has them.
    UINT (WINAPI* InstallLaunchApp)(LPCSTR, LPCSTR) = nullptr;
    UINT (WINAPI* RegisterLaunchApp)(HWND, LPCSTR, LPCSTR, DWORD) = nullptr;
    BOOL (WINAPI* UnregisterLaunchApp)(LPCSTR) = nullptr;
    DWORD (WINAPI* PushLaunchPending)(LPCSTR) = nullptr;
    BOOL (WINAPI* SetPollingState)(int) = nullptr;
    DWORD (__cdecl* CheckPollingState)(void) = nullptr;
    BOOL (WINAPI* IsAppAlone)(LPCSTR) = nullptr;
    BOOL (WINAPI* LaunchApplication)(LPCSTR) = nullptr;
    void (WINAPI* UpdateButtonSupport)(HWND, HINSTANCE, LPSTR, int) = nullptr;
    UINT (WINAPI* InstallLaunchAppW)(LPCWSTR, LPCWSTR) = nullptr;

private:
    HMODULE module_ = nullptr;
    bool ok_ = false;
    void (*arm_)(int, LONG, DWORD) = nullptr;
    LONG (*calls_)() = nullptr;
    const char* (*callName_)(LONG) = nullptr;
};

// The seam's modes and the exit code of a process it ended (seam.h).
constexpr int kSeamCount = 0, kSeamFail = 1, kSeamKill = 2;
constexpr DWORD kSeamKillExit = 0x5EA1;

} // namespace kt
