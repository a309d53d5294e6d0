// SPDX-License-Identifier: MIT
// Cost of the exported calls at large databases, beside the floor each cannot go below:
// one read of the bytes it must look at plus one write of the bytes it changes, done with
// plain CreateFile/ReadFile/WriteFile (for a press, also one entry of the press log). Run
// outside the still-image era, that is the database work alone. Run in the era (a copy named for a recent Windows), the
// registration calls also pay what the still-image service writes, one registry value
// per application, and the floor holds that value too; from a thread without COM it
// holds one CoInitialize/CoUninitialize pair as well. In the era the button support
// update is timed too: what its records add to it beside reading the file once and
// writing one value per application.
// usage: kvbbench [SIZE...] [update SIZE...]
//        (default 1000 10000 65000; in the era the update at 1000 and 65535)
#include "kvbreg32.h"
#include "sti/era.h"
#include "support/dbimage.h"
#include "support/files.h"
#include "support/logimage.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <objbase.h>
#include <string>
#include <vector>

using namespace kt;

namespace {

double NowUs()
{
    static LARGE_INTEGER frequency = [] { LARGE_INTEGER f; QueryPerformanceFrequency(&f); return f; }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart * 1e6 / frequency.QuadPart;
}

// Median time of `op`, with `prepare` (untimed) before each run.
double Median(int runs, const std::function<void()>& prepare, const std::function<void()>& op)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        prepare();
        double start = NowUs();
        op();
        times.push_back(NowUs() - start);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

std::string Name(unsigned i) { char s[32]; std::snprintf(s, sizeof s, "App%05u", i); return s; }
std::string Path(unsigned i) { char s[64]; std::snprintf(s, sizeof s, "C:\\Apps\\app%05u\\app.exe", i); return s; }

// The floor: open, read `readBytes` from offset 0, write `writeBytes` at `writeAt`, close.
// A removal that may never lose the file writes its new contents beside it and through to
// the disk before they take the old ones' place: its durable floor does the same.
struct Floor {
    std::vector<uint8_t> buffer;
    void operator()(DWORD readBytes, DWORD writeAt, DWORD writeBytes, bool truncate = false, bool flush = false)
    {
        HANDLE h = CreateFileA(RegDbPath().c_str(), GENERIC_READ | (writeBytes || truncate ? GENERIC_WRITE : 0),
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        DWORD n = 0;
        if (readBytes)
            ReadFile(h, buffer.data(), readBytes, &n, nullptr);
        if (writeBytes) {
            SetFilePointer(h, static_cast<LONG>(writeAt), nullptr, FILE_BEGIN);
            WriteFile(h, buffer.data(), writeBytes, &n, nullptr);
        }
        if (truncate)
            SetEndOfFile(h);
        if (flush)
            FlushFileBuffers(h);
        CloseHandle(h);
    }
    // A removal's durable floor: the file read whole, its new contents (`newBytes`)
    // written into a new file beside it and through to the disk, then renamed over it.
    void Replace(DWORD readBytes, DWORD newBytes)
    {
        const std::string aside = WindowsDir() + "\\AUTOLNCH.FLR";
        operator()(readBytes, 0, 0);
        HANDLE h = CreateFileA(aside.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        DWORD n = 0;
        WriteFile(h, buffer.data(), newBytes, &n, nullptr);
        FlushFileBuffers(h);
        CloseHandle(h);
        MoveFileExA(aside.c_str(), RegDbPath().c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    }
};

// Where the still-image service keeps its launch list, and the suffix it adds to each
// registered command line.
constexpr WCHAR kLaunchKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\StillImage\\Registered Applications";
constexpr WCHAR kLaunchSuffix[] = L" /StiDevice:%1 /StiEvent:%2";

std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// One value of the launch list, written as the service writes it: open (or create) the
// key, set the value, close the key.
void PutLaunchValue(const std::string& name, const std::string& commandLine)
{
    HKEY key;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kLaunchKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr))
        return;
    std::wstring value = Wide(commandLine) + kLaunchSuffix;
    RegSetValueExW(key, Wide(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(WCHAR)));
    RegCloseKey(key);
}

void DeleteLaunchValue(const std::string& name)
{
    HKEY key;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kLaunchKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr))
        return;
    RegDeleteValueW(key, Wide(name).c_str());
    RegCloseKey(key);
}

void ClearLaunchList()
{
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kLaunchKey);
}

// The registered command line of an application installed at Path(i).
std::string Enrol(const std::string& name, const std::string& path)
{
    return path.substr(0, path.find_last_of('\\')) + "\\kvbenrol.exe " + name + "#";
}

// The floor of a call made from a thread without COM also holds the call's own COM
// start and end, which such a thread cannot avoid.
void ComPair()
{
    CoInitialize(nullptr);
    CoUninitialize();
}

struct Row { const char* call; double us; double floorUs; };

void PrintRows(unsigned count, const std::vector<Row>& rows)
{
    for (const auto& r : rows)
        std::printf("%-8u %-52s %12.0f %12.0f %7.2f\n", count, r.call, r.us, r.floorUs, r.us / r.floorUs);
    std::fflush(stdout);
}

std::vector<RecordImage> Records(unsigned count)
{
    std::vector<RecordImage> records;
    for (unsigned i = 0; i < count; ++i)
        records.push_back({Name(i), Path(i), 0, 0, 1});
    return records;
}

// The registration calls in the era, from a thread in COM (a scanning application's
// case) and from one without (a setup program's).
void EraRows(unsigned count, HWND window)
{
    PrefsImage prefs;
    prefs.defaultApp = 0;
    Bytes base = MakeDb(prefs, Records(count));
    const DWORD size = static_cast<DWORD>(base.size());
    Floor floor{std::vector<uint8_t>(size)};
    int runs = count >= 50000 ? 9 : 21;
    std::string last = Name(count - 1), lastPath = Path(count - 1), middle = Name(count / 2);
    const std::string newPath = "C:\\New\\new.exe";
    int added = 0, floorAdded = 0;
    std::string addedName, floorName;
    auto restore = [&] { WriteDb(base); };
    auto restoreNew = [&] {
        WriteDb(base);
        DeleteLaunchValue(addedName);
        DeleteLaunchValue(floorName);
        addedName = "New" + std::to_string(added++);
        floorName = "Floor" + std::to_string(floorAdded++);
    };
    auto restoreMiddle = [&] {
        WriteDb(base);
        PutLaunchValue(middle, Enrol(middle, Path(count / 2)));
    };
    auto appendFloor = [&] { floor(size, size, 400); floor(0, 0, 280); PutLaunchValue(floorName, Enrol(floorName, newPath)); };
    auto updateFloor = [&] { floor(size, size - 400, 400); PutLaunchValue(last, Enrol(last, lastPath)); };
    auto removeFloor = [&] {
        DWORD at = 280 + 400 * (count / 2);
        floor(size, at, size - at - 400, true);
        DeleteLaunchValue(middle);
    };
    auto durableRemoveFloor = [&] {
        floor.Replace(size, size - 400);
        DeleteLaunchValue(middle);
    };
    auto install = [&] { InstallLaunchApp(addedName.c_str(), newPath.c_str()); };
    auto update = [&] { InstallLaunchApp(last.c_str(), lastPath.c_str()); };
    auto remove = [&] { UnregisterLaunchApp(middle.c_str()); };

    std::vector<Row> rows;
    CoInitialize(nullptr);
    rows.push_back({"era, COM: InstallLaunchApp, append", Median(runs, restoreNew, install),
                    Median(runs, restoreNew, appendFloor)});
    restore();
    rows.push_back({"era, COM: InstallLaunchApp, update of the last record", Median(runs, [] {}, update),
                    Median(runs, [] {}, updateFloor)});
    // A scanning application's window: the service's "ScannerButton" is taken off the queue between runs.
    MSG msg;
    auto drain = [&] { while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {} };
    double registration = Median(runs, drain, [&] { RegisterLaunchApp(window, last.c_str(), lastPath.c_str(), 0); });
    rows.push_back({"era, COM: RegisterLaunchApp, update of the last record", registration,
                    Median(runs, drain, updateFloor)});
    // Its floor with the two posts the call must make: "NewRegistry" to every top-level
    // window and "ScannerButton" to the registering one.
    const UINT newRegistry = RegisterWindowMessageA(KVBREG32_MSG_NEW_REGISTRY),
               scannerButton = RegisterWindowMessageA(KVBREG32_MSG_SCANNER_BUTTON);
    rows.push_back({"  the same beside the floor with its two posts", registration,
                    Median(runs, drain, [&] {
                        updateFloor();
                        PostMessageA(HWND_BROADCAST, newRegistry, 0, 0);
                        PostMessageA(window, scannerButton, 0, 0);
                    })});
    double removal = Median(runs, restoreMiddle, remove);
    rows.push_back({"era, COM: UnregisterLaunchApp, middle record", removal, Median(runs, restoreMiddle, removeFloor)});
    rows.push_back({"  the same beside the durable replace floor", removal, Median(runs, restoreMiddle, durableRemoveFloor)});
    CoUninitialize();
    rows.push_back({"era, no COM: InstallLaunchApp, append", Median(runs, restoreNew, install),
                    Median(runs, restoreNew, [&] { appendFloor(); ComPair(); })});
    removal = Median(runs, restoreMiddle, remove);
    rows.push_back({"era, no COM: UnregisterLaunchApp, middle record", removal,
                    Median(runs, restoreMiddle, [&] { removeFloor(); ComPair(); })});
    rows.push_back({"  the same beside the durable replace floor", removal,
                    Median(runs, restoreMiddle, [&] { durableRemoveFloor(); ComPair(); })});
    restoreNew();
    PrintRows(count, rows);
}

// What `count` records add to the button support update, beside reading the file once
// and writing one launch-list value per application. The update's own fixed work (the
// manager, the Run value, the Start menu sweep) is timed with no records and taken off.
void UpdateRows(unsigned count)
{
    auto records = Records(count);
    Bytes base = MakeDb(PrefsImage(), records);
    Bytes empty = MakeDb(PrefsImage(), {});
    Floor floor{std::vector<uint8_t>(base.size())};
    int runs = count >= 50000 ? 3 : 7;
    auto update = [] { UpdateButtonSupport(nullptr, nullptr, nullptr, 0); };
    double none = Median(runs, [&] { WriteDb(empty); ClearLaunchList(); }, update);
    double full = Median(runs, [&] { WriteDb(base); ClearLaunchList(); }, update);
    double floorUs = Median(runs, [&] { ClearLaunchList(); }, [&] {
        floor(static_cast<DWORD>(base.size()), 0, 0);
        for (const auto& r : records)
            PutLaunchValue(r.name, Enrol(r.name, r.path));
    });
    ClearLaunchList();
    PrintRows(count, {{"era: UpdateButtonSupport, what the records add", full - none, floorUs}});
}

// One press log entry's floor: open the log, read its header, write one entry and the
// header back, close.
struct LogFloor {
    std::vector<uint8_t> buffer = std::vector<uint8_t>(kLogEntry);
    DWORD slot = 0;
    void operator()()
    {
        HANDLE h = CreateFileA(PressLogPath().c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
        DWORD n = 0;
        ReadFile(h, buffer.data(), kLogHeader, &n, nullptr);
        SetFilePointer(h, static_cast<LONG>(kLogHeader + kLogEntry * (slot++ % kLogSlots)), nullptr, FILE_BEGIN);
        WriteFile(h, buffer.data(), kLogEntry, &n, nullptr);
        SetFilePointer(h, 0, nullptr, FILE_BEGIN);
        WriteFile(h, buffer.data(), kLogHeader, &n, nullptr);
        CloseHandle(h);
    }
};

LRESULT CALLBACK QuietProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

} // namespace

int main(int argc, char** argv)
{
    std::vector<unsigned> sizes, updateSizes;
    bool updateArgs = false, updateGiven = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "update")
            updateArgs = updateGiven = true;
        else
            (updateArgs ? updateSizes : sizes).push_back(std::strtoul(argv[i], nullptr, 10));
    }
    if (sizes.empty() && !updateGiven)
        sizes = {1000, 10000, 65000};
    const bool era = kvb::IsStillImageEra();
    if (era && !updateGiven)
        updateSizes = {1000, 65535};

    WNDCLASSA wc = {};
    wc.lpfnWndProc = QuietProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "KvbBench";
    RegisterClassA(&wc);
    HWND window = CreateWindowA("KvbBench", "bench", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr,
                                wc.hInstance, nullptr);

    std::printf("%-8s %-52s %12s %12s %7s\n", "records", "call", "median us", "floor us", "ratio");
    if (era) {
        ClearLaunchList();
        for (unsigned count : sizes)
            EraRows(count, window);
        for (unsigned count : updateSizes)
            UpdateRows(count);
        DestroyWindow(window);
        return 0;
    }
    for (unsigned count : sizes) {
        std::vector<RecordImage> records;
        for (unsigned i = 0; i < count; ++i)
            records.push_back({Name(i), Path(i), 0, 0, 1});
        records.back().wnd = static_cast<uint32_t>(reinterpret_cast<UINT_PTR>(window));
        PrefsImage prefs;
        prefs.defaultApp = 0;
        prefs.launchAppPath = Path(count - 1);
        Bytes base = MakeDb(prefs, records);
        const DWORD size = static_cast<DWORD>(base.size());
        Floor floor{std::vector<uint8_t>(size)};
        auto restore = [&] { WriteDb(base); };
        auto nothing = [] {};
        int runs = count >= 50000 ? 9 : 21;
        std::string last = Name(count - 1), lastPath = Path(count - 1), middle = Name(count / 2);
        MSG msg;

        std::vector<Row> rows;
        restore();
        rows.push_back({"InstallLaunchApp, update of the last record",
                        Median(runs, nothing, [&] { InstallLaunchApp(last.c_str(), lastPath.c_str()); }),
                        Median(runs, nothing, [&] { floor(size, size - 400, 400); })});
        int added = 0;
        rows.push_back({"InstallLaunchApp, append",
                        Median(runs, restore, [&] { InstallLaunchApp(("New" + std::to_string(added++)).c_str(), "C:\\New\\new.exe"); }),
                        Median(runs, restore, [&] { floor(size, size, 400); floor(0, 0, 280); })});
        const DWORD at = 280 + 400 * (count / 2);
        double removal = Median(runs, restore, [&] { UnregisterLaunchApp(middle.c_str()); });
        rows.push_back({"UnregisterLaunchApp, middle record", removal,
                        Median(runs, restore, [&] { floor(size, at, size - at - 400, true); })});
        rows.push_back({"  the same beside the durable replace floor", removal,
                        Median(runs, restore, [&] { floor.Replace(size, size - 400); })});
        restore();
        // Every press also writes one entry of the press log; the first makes the log.
        LaunchApplication(last.c_str());
        LogFloor logFloor;
        rows.push_back({"LaunchApplication, last record, live window",
                        Median(runs, [&] { while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {} },
                               [&] { LaunchApplication(last.c_str()); }),
                        Median(runs, nothing, [&] { floor(size, 2, 278); logFloor(); })});
        rows.push_back({"IsAppAlone", Median(runs, nothing, [&] { IsAppAlone(lastPath.c_str()); }),
                        Median(runs, nothing, [&] { floor(2, 0, 0); })});
        rows.push_back({"CheckPollingState", Median(runs, nothing, [&] { CheckPollingState(); }),
                        Median(runs, nothing, [&] { floor(280, 0, 0); })});
        rows.push_back({"PushLaunchPending, matching", Median(runs, nothing, [&] { PushLaunchPending(lastPath.c_str()); }),
                        Median(runs, nothing, [&] { floor(280, 2, 278); })});
        PrintRows(count, rows);
    }
    DestroyWindow(window);
    return 0;
}
