// SPDX-License-Identifier: MIT
#include "seam/seam_paths.h"
#include "support/shared_objects.h"

namespace kt {
namespace {

constexpr char kAlpha[] = "Seam Alpha";
constexpr char kAlphaPath[] = "C:\\Apps\\alpha.exe";
constexpr char kGoneName[] = "Seam Gone";
// In a folder that does not exist: starting it fails and the press unregisters it.
constexpr char kGonePath[] = "C:\\nowhere\\gone.exe";

// Every field away from its initial value, so that a field a call wrongly writes shows.
PrefsImage Prefs()
{
    PrefsImage p;
    p.word0 = 7;
    p.word6 = 5;
    p.word8 = 9;
    p.word10 = 0;
    p.word12 = 0xBEEF;
    p.pollingState = 1;
    p.defaultApp = 0;
    p.firstTimeFlag = 0;
    return p;
}

RecordImage Alpha() { return {kAlpha, kAlphaPath, 0, 0, 1}; }
RecordImage Beta() { return {"Seam Beta", "C:\\Apps\\beta.exe", 0, 0, 0}; }
RecordImage Gamma() { return {"Seam Gamma", "C:\\Apps\\gamma.exe", 0, 0, 0}; }
RecordImage Gone() { return {kGoneName, kGonePath, 0, 0, 1}; }

SeamPath FirstUse()
{
    SeamPath p;
    p.hasStart = false;
    p.done = InitialDb();
    p.truth = Truth::SeenStored;
    p.succeeded = p.again = 1;   // PollingState of a new file
    p.boundMs = kPressBoundMs;   // a read's bound, which its creation shares
    p.call = [](const SeamDll& dll, HWND) -> DWORD { return dll.CheckPollingState(); };
    return p;
}

SeamPath InstallAppend()
{
    SeamPath p;
    p.start = MakeDb(Prefs(), {Alpha(), Beta()});
    PrefsImage after = Prefs();
    after.firstTimeFlag = 1;
    p.done = MakeDb(after, {Alpha(), Beta(), {"Seam Newcomer", "C:\\Apps\\newcomer.exe", 0, 0, 1}});
    p.succeeded = p.again = ScannerButton();
    p.boundMs = kSetupBoundMs;
    p.call = [](const SeamDll& dll, HWND) -> DWORD {
        return dll.InstallLaunchApp("Seam Newcomer", "C:\\Apps\\newcomer.exe");
    };
    return p;
}

SeamPath InstallUpdate()
{
    SeamPath p;
    p.start = MakeDb(Prefs(), {Alpha(), Beta()});
    RecordImage beta = Beta();
    beta.path = "C:\\Apps\\beta2.exe";
    beta.newFlag = 1;
    p.done = MakeDb(Prefs(), {Alpha(), beta});
    p.succeeded = p.again = ScannerButton();
    p.boundMs = kSetupBoundMs;
    // The stored name keeps its letter case.
    p.call = [](const SeamDll& dll, HWND) -> DWORD { return dll.InstallLaunchApp("seam beta", "C:\\Apps\\beta2.exe"); };
    return p;
}

// The update of a record in the second window of a scan (1,024 records each), which is
// read on from where the first ended.
SeamPath InstallUpdateLong()
{
    std::vector<RecordImage> records;
    for (int i = 0; i < 1100; ++i)
        records.push_back({"Seam Filler " + std::to_string(i), "C:\\Apps\\filler.exe", 0, 0, 0});
    SeamPath p = InstallUpdate();
    records.push_back(Beta());
    p.start = MakeDb(Prefs(), records);
    records.back().path = "C:\\Apps\\beta2.exe";
    records.back().newFlag = 1;
    p.done = MakeDb(Prefs(), records);
    return p;
}

SeamPath Register(HWND window)
{
    SeamPath p;
    p.start = MakeDb(Prefs(), {Alpha(), Beta()});
    RecordImage alpha = Alpha();
    alpha.path = "C:\\Apps\\alpha2.exe";
    alpha.wnd = HandleToULong(window);
    alpha.newFlag = 0;
    p.done = MakeDb(Prefs(), {alpha, Beta()});
    p.succeeded = p.again = ScannerButton();
    p.boundMs = kAppBoundMs;
    p.call = [](const SeamDll& dll, HWND w) -> DWORD {
        return dll.RegisterLaunchApp(w, kAlpha, "C:\\Apps\\alpha2.exe", 0);
    };
    return p;
}

// The default names the first record, which the removal keeps where it was.
SeamPath Unregister(bool holdOpen)
{
    SeamPath p;
    PrefsImage before = Prefs();
    p.start = MakeDb(before, {Alpha(), Beta(), Gamma()});
    PrefsImage after = before;
    after.firstTimeFlag = 1;
    p.done = MakeDb(after, {Alpha(), Gamma()});
    p.succeeded = p.again = TRUE;
    p.failed = FALSE;
    p.boundMs = kSetupBoundMs;
    p.holdOpen = holdOpen;
    p.call = [](const SeamDll& dll, HWND) -> DWORD { return dll.UnregisterLaunchApp("Seam Beta"); };
    return p;
}

SeamPath SetPolling()
{
    SeamPath p;
    p.start = MakeDb(Prefs(), {Alpha()});
    PrefsImage after = Prefs();
    after.pollingState = 0;
    p.done = MakeDb(after, {Alpha()});
    p.succeeded = p.again = TRUE;
    p.failed = FALSE;
    p.boundMs = kAppBoundMs;
    p.call = [](const SeamDll& dll, HWND) -> DWORD { return dll.SetPollingState(0); };
    return p;
}

SeamPath PushPending()
{
    SeamPath p;
    PrefsImage before = Prefs();
    before.launchPending = 1;
    before.launchAppPath = "C:\\Apps\\Scan.exe";
    p.start = MakeDb(before, {Alpha()});
    PrefsImage after = before;
    after.launchPending = 0;
    after.launchAppPath = "C:\\APPS\\SCAN.EXE";
    p.done = MakeDb(after, {Alpha()});
    p.succeeded = 1;
    p.failed = p.again = 0;
    p.boundMs = kAppBoundMs;
    p.call = [](const SeamDll& dll, HWND) -> DWORD { return dll.PushLaunchPending("c:\\apps\\scan.exe"); };
    return p;
}

// A press whose start fails for want of memory (WinExec's 8): the store alone, and the
// registration kept.
SeamPath LaunchStore()
{
    SeamPath p;
    p.start = MakeDb(Prefs(), {Alpha(), Beta()});
    PrefsImage after = Prefs();
    after.launchAppPath = kAlphaPath;
    after.launchPending = 1;
    p.done = MakeDb(after, {Alpha(), Beta()});
    p.truth = Truth::Fixed;
    p.succeeded = p.again = TRUE;
    p.boundMs = kPressBoundMs;
    p.fakeExec = "8";
    p.marksStart = true;
    p.call = [](const SeamDll& dll, HWND) -> DWORD { return dll.LaunchApplication("seam alpha"); };
    return p;
}

// A press of a program that is gone: its registration goes. The store before the start
// writes what the file already holds, so the call's whole change is the removal.
SeamPath LaunchRemove()
{
    SeamPath p;
    PrefsImage before = Prefs();
    before.launchAppPath = kGonePath;
    before.launchPending = 1;
    p.start = MakeDb(before, {Alpha(), Gone(), Gamma()});
    PrefsImage after = before;
    after.firstTimeFlag = 1;
    p.done = MakeDb(after, {Alpha(), Gamma()});
    p.truth = Truth::Fixed;
    p.succeeded = p.again = TRUE;
    p.boundMs = kPressBoundMs;
    p.marksStart = true;
    p.call = [](const SeamDll& dll, HWND) -> DWORD { return dll.LaunchApplication("seam gone"); };
    return p;
}

// Its file work is a read of every record; the file stays as it is.
SeamPath UpdateButtonSupport()
{
    SeamPath p;
    p.start = p.done = MakeDb(Prefs(), {Alpha(), Beta(), Gamma()});
    p.truth = Truth::Fixed;
    p.succeeded = p.again = 0;
    p.boundMs = kSetupBoundMs;
    p.call = [](const SeamDll& dll, HWND) -> DWORD {
        dll.UpdateButtonSupport(nullptr, nullptr, nullptr, 0);
        return 0;
    };
    return p;
}

} // namespace

std::vector<std::string> SeamPathNames()
{
    return {"FirstUse",          "InstallAppend", "InstallUpdate", "Register",    "UnregisterReplace",
            "UnregisterInPlace", "SetPolling",    "PushPending",   "LaunchStore", "LaunchRemove",
            "UpdateButtonSupport"};
}

SeamPath SeamPathNamed(const std::string& name, HWND window)
{
    SeamPath p = name == "FirstUse"            ? FirstUse()
                 : name == "InstallAppend"     ? InstallAppend()
                 : name == "InstallUpdate"     ? InstallUpdate()
                 : name == "InstallUpdateLong" ? InstallUpdateLong()
                 : name == "Register"          ? Register(window)
                 : name == "UnregisterReplace" ? Unregister(false)
                 : name == "UnregisterInPlace" ? Unregister(true)
                 : name == "SetPolling"        ? SetPolling()
                 : name == "PushPending"       ? PushPending()
                 : name == "LaunchStore"       ? LaunchStore()
                 : name == "LaunchRemove"      ? LaunchRemove()
                                               : UpdateButtonSupport();
    p.name = name;
    return p;
}

} // namespace kt
