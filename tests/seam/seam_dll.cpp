// SPDX-License-Identifier: MIT
#include "seam/seam_dll.h"
#include "support/files.h"

namespace kt {
namespace {

// Fn is deduced from the member passed in, so nothing checks it against the DLL: the signature and
// calling convention declared in seam_dll.h must match the export.
template <class Fn>
bool Take(HMODULE module, const char* name, Fn& fn)
{
    fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return fn != nullptr;
}

} // namespace

SeamDll::SeamDll()
{
    module_ = LoadLibraryA((ExeDir() + "\\seam\\kvbreg32.dll").c_str());
    if (!module_)
        return;
    // The chain stops at the first export not found, leaving the later pointers null and ok_
    // false; call through them only once ok() is true.
    ok_ = Take(module_, "KvbSeamArm", arm_) && Take(module_, "KvbSeamCalls", calls_) &&
          Take(module_, "KvbSeamCallName", callName_) && Take(module_, "InstallLaunchApp", InstallLaunchApp) &&
          Take(module_, "RegisterLaunchApp", RegisterLaunchApp) &&
          Take(module_, "UnregisterLaunchApp", UnregisterLaunchApp) &&
          Take(module_, "PushLaunchPending", PushLaunchPending) && Take(module_, "SetPollingState", SetPollingState) &&
          Take(module_, "CheckPollingState", CheckPollingState) && Take(module_, "IsAppAlone", IsAppAlone) &&
          Take(module_, "LaunchApplication", LaunchApplication) &&
          Take(module_, "UpdateButtonSupport", UpdateButtonSupport) &&
          Take(module_, "InstallLaunchAppW", InstallLaunchAppW);
}

// Unloading leaves every pointer taken from the DLL dangling.
SeamDll::~SeamDll()
{
    if (module_)
        FreeLibrary(module_);
}

std::string SeamDll::CallName(LONG k) const
{
    // Copied into a string because callers such as CountCalls keep the names after the DLL is
    // unloaded.
    const char* name = callName_(k);
    return name ? name : "";
}

} // namespace kt
