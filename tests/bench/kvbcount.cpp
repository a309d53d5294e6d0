// SPDX-License-Identifier: MIT
// Not a test: how many file and lock calls of the system each timed call of the benchmark
// makes at each size, counted by the seam build of the DLL (tests/seam) and told apart by
// name. Closing a handle and letting a mutex go are not counted (see seam.h). Each call is
// made once on a file the call has already seen once, as the benchmark's runs make it.
// usage: kvbcount [SIZE...]   (default 1000 10000 65000)
#include "seam/seam_dll.h"
#include "support/dbimage.h"
#include "support/files.h"
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace kt;

namespace {

std::string Name(unsigned i) { char s[32]; std::snprintf(s, sizeof s, "App%05u", i); return s; }
std::string Path(unsigned i) { char s[64]; std::snprintf(s, sizeof s, "C:\\Apps\\app%05u\\app.exe", i); return s; }

// The calls of one run, by name, as "total: name count, ...".
std::string Tally(const SeamDll& dll)
{
    std::map<std::string, int> byName;
    for (LONG k = 1; k <= dll.Calls(); ++k)
        ++byName[dll.CallName(k)];
    std::string text = std::to_string(dll.Calls()) + ":";
    for (const auto& named : byName)
        text += " " + named.first + " " + std::to_string(named.second);
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<unsigned> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::strtoul(argv[i], nullptr, 10));
    if (sizes.empty())
        sizes = {1000, 10000, 65000};
    SeamDll dll;
    if (!dll.ok()) {
        std::fprintf(stderr, "the seam build of the DLL (bin\\seam\\kvbreg32.dll) cannot be loaded\n");
        return 1;
    }
    HWND window = CreateWindowExA(0, "STATIC", "kvbcount", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    for (unsigned count : sizes) {
        std::vector<RecordImage> records;
        for (unsigned i = 0; i < count; ++i)
            records.push_back({Name(i), Path(i), 0, 0, 1});
        records.back().wnd = HandleToULong(window);
        PrefsImage prefs;
        prefs.defaultApp = 0;
        prefs.launchAppPath = Path(count - 1);
        const Bytes base = MakeDb(prefs, records);
        const std::string last = Name(count - 1), lastPath = Path(count - 1), middle = Name(count / 2);
        struct Call {
            const char* name;
            bool restore;
            std::function<void()> run;
        };
        const std::vector<Call> calls = {
            {"InstallLaunchApp, update of the last record", false,
             [&] { dll.InstallLaunchApp(last.c_str(), lastPath.c_str()); }},
            {"InstallLaunchApp, append", true, [&] { dll.InstallLaunchApp("New", "C:\\New\\new.exe"); }},
            {"UnregisterLaunchApp, middle record", true, [&] { dll.UnregisterLaunchApp(middle.c_str()); }},
            {"LaunchApplication, last record, live window", false, [&] { dll.LaunchApplication(last.c_str()); }},
            {"IsAppAlone", false, [&] { dll.IsAppAlone(lastPath.c_str()); }},
            {"CheckPollingState", false, [&] { dll.CheckPollingState(); }},
            {"PushLaunchPending, matching", false, [&] { dll.PushLaunchPending(lastPath.c_str()); }},
        };
        WriteDb(base);
        for (const Call& call : calls) {
            // Once uncounted: the process's first call asks for what it keeps (the path, the
            // lock, the folder's resolved path), which no later call asks for again.
            if (call.restore)
                WriteDb(base);
            call.run();
            if (call.restore)
                WriteDb(base);
            dll.Arm(kSeamCount, 0, 0);
            call.run();
            std::printf("%-8u %-45s %s\n", count, call.name, Tally(dll).c_str());
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            }
        }
        std::fflush(stdout);
    }
    if (window)
        DestroyWindow(window);
    return 0;
}
