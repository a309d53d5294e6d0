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
// Each call and its floors are timed in turn, one run of each per round; each row gives
// both medians with their spread, their ratio and the runs, and a table at the end gives
// every call's ratio at each size.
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

// How a measured step behaved over its runs: the median, and how stable it was (half the
// distance between the first and the third quartile, in % of the median).
struct Stat {
    double us;
    double spread;
};

Stat StatOf(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    size_t n = times.size();
    double median = times[n / 2];
    double spread = median > 0 ? (times[(3 * n) / 4] - times[n / 4]) / 2 / median * 100 : 0;
    return {median, spread};
}

// One step to time, with `prepare` (untimed) before each run.
struct Step {
    std::function<void()> prepare;
    std::function<void()> op;
};

// The steps timed in turn, one run of each per round, so that what the rest of the machine
// does meanwhile falls on the call and its floors alike: the ratio stays meaningful on a
// busy machine, where medians taken one after the other drift apart.
std::vector<Stat> Interleaved(int runs, const std::vector<Step>& steps)
{
    std::vector<std::vector<double>> times(steps.size());
    for (int i = 0; i < runs; ++i)
        for (size_t s = 0; s < steps.size(); ++s) {
            steps[s].prepare();
            double start = NowUs();
            steps[s].op();
            times[s].push_back(NowUs() - start);
        }
    std::vector<Stat> stats;
    for (auto& t : times)
        stats.push_back(StatOf(t));
    return stats;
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

struct Row {
    const char* call;
    Stat us;
    Stat floorUs;
    int runs;
};

// Every row printed, for the table of ratios by size at the end.
struct Ratio {
    std::string call;
    unsigned count;
    Row row;
};
std::vector<Ratio> g_ratios;

constexpr double kGoal = 1.5;

void PrintRows(unsigned count, const std::vector<Row>& rows)
{
    for (const auto& r : rows) {
        std::printf("%-8u %-52s %10.0f %4.0f%% %10.0f %4.0f%% %7.2f %4d\n", count, r.call, r.us.us, r.us.spread,
                    r.floorUs.us, r.floorUs.spread, r.us.us / r.floorUs.us, r.runs);
        g_ratios.push_back({r.call, count, r});
    }
    std::fflush(stdout);
}

// A row for the call `stats[0]` beside each floor that follows it.
void AddRows(std::vector<Row>& rows, int runs, const std::vector<Stat>& stats, std::initializer_list<const char*> names)
{
    size_t floor = 1;
    for (const char* name : names)
        rows.push_back({name, stats[0], stats[floor++], runs});
}

// Each call's ratio at every size measured, one line per call, the sizes side by side;
// a ratio above the goal is marked.
void PrintRatios()
{
    std::vector<unsigned> counts;
    std::vector<std::string> calls;
    for (const auto& r : g_ratios) {
        if (std::find(counts.begin(), counts.end(), r.count) == counts.end())
            counts.push_back(r.count);
        if (std::find(calls.begin(), calls.end(), r.call) == calls.end())
            calls.push_back(r.call);
    }
    std::printf("\nratio to the floor by records (runs; spread of the call's and the floor's median; * above %.1fx)\n",
                kGoal);
    std::printf("%-52s", "call");
    for (unsigned c : counts)
        std::printf(" %24u", c);
    std::printf("\n");
    for (const auto& call : calls) {
        std::printf("%-52s", call.c_str());
        for (unsigned c : counts) {
            auto found = std::find_if(g_ratios.begin(), g_ratios.end(),
                                      [&](const Ratio& r) { return r.call == call && r.count == c; });
            if (found == g_ratios.end()) {
                std::printf(" %24s", "-");
                continue;
            }
            const Row& r = found->row;
            double ratio = r.us.us / r.floorUs.us;
            char cell[64];
            std::snprintf(cell, sizeof cell, "%.2f%s (%d; %.0f%%/%.0f%%)", ratio, ratio > kGoal ? "*" : " ", r.runs,
                          r.us.spread, r.floorUs.spread);
            std::printf(" %24s", cell);
        }
        std::printf("\n");
    }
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
    int runs = count >= 50000 ? 15 : 31;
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
    AddRows(rows, runs, Interleaved(runs, {{restoreNew, install}, {restoreNew, appendFloor}}),
            {"era, COM: InstallLaunchApp, append"});
    restore();
    auto nothing = [] {};
    AddRows(rows, runs, Interleaved(runs, {{nothing, update}, {nothing, updateFloor}}),
            {"era, COM: InstallLaunchApp, update of the last record"});
    // A scanning application's window: the service's "ScannerButton" is taken off the queue between runs.
    MSG msg;
    auto drain = [&] { while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {} };
    // Its floor also with the two posts the call must make: "NewRegistry" to every
    // top-level window and "ScannerButton" to the registering one.
    const UINT newRegistry = RegisterWindowMessageA(KVBREG32_MSG_NEW_REGISTRY),
               scannerButton = RegisterWindowMessageA(KVBREG32_MSG_SCANNER_BUTTON);
    AddRows(rows, runs,
            Interleaved(runs, {{drain, [&] { RegisterLaunchApp(window, last.c_str(), lastPath.c_str(), 0); }},
                               {drain, updateFloor},
                               {drain,
                                [&] {
                                    updateFloor();
                                    PostMessageA(HWND_BROADCAST, newRegistry, 0, 0);
                                    PostMessageA(window, scannerButton, 0, 0);
                                }}}),
            {"era, COM: RegisterLaunchApp, update of the last record", "  the same beside the floor with its two posts"});
    AddRows(rows, runs,
            Interleaved(runs, {{restoreMiddle, remove}, {restoreMiddle, removeFloor}, {restoreMiddle, durableRemoveFloor}}),
            {"era, COM: UnregisterLaunchApp, middle record", "  the same beside the durable replace floor"});
    CoUninitialize();
    AddRows(rows, runs,
            Interleaved(runs, {{restoreNew, install}, {restoreNew, [&] { appendFloor(); ComPair(); }}}),
            {"era, no COM: InstallLaunchApp, append"});
    AddRows(rows, runs,
            Interleaved(runs, {{restoreMiddle, remove},
                               {restoreMiddle, [&] { removeFloor(); ComPair(); }},
                               {restoreMiddle, [&] { durableRemoveFloor(); ComPair(); }}}),
            {"era, no COM: UnregisterLaunchApp, middle record", "  the same beside the durable replace floor"});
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
    std::vector<Stat> stats = Interleaved(runs, {{[&] { WriteDb(empty); ClearLaunchList(); }, update},
                                                 {[&] { WriteDb(base); ClearLaunchList(); }, update},
                                                 {[&] { ClearLaunchList(); }, [&] {
                                                      floor(static_cast<DWORD>(base.size()), 0, 0);
                                                      for (const auto& r : records)
                                                          PutLaunchValue(r.name, Enrol(r.name, r.path));
                                                  }}});
    // What the records add: the spread is the larger of the two medians' own.
    Stat added = {stats[1].us - stats[0].us, stats[1].us * std::max(stats[0].spread, stats[1].spread) /
                                                 std::max(stats[1].us - stats[0].us, 1.0)};
    ClearLaunchList();
    PrintRows(count, {{"era: UpdateButtonSupport, what the records add", added, stats[2], runs}});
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

    // Each median's spread beside it; runs: how many of each, the call's and its floors' in turn.
    std::printf("%-8s %-52s %10s %5s %10s %5s %7s %4s\n", "records", "call", "median us", "+-", "floor us", "+-", "ratio",
                "runs");
    if (era) {
        ClearLaunchList();
        for (unsigned count : sizes)
            EraRows(count, window);
        for (unsigned count : updateSizes)
            UpdateRows(count);
        PrintRatios();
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
        int runs = count >= 50000 ? 15 : 31;
        std::string last = Name(count - 1), lastPath = Path(count - 1), middle = Name(count / 2);
        MSG msg;
        auto drain = [&] { while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {} };

        std::vector<Row> rows;
        restore();
        AddRows(rows, runs,
                Interleaved(runs, {{nothing, [&] { InstallLaunchApp(last.c_str(), lastPath.c_str()); }},
                                   {nothing, [&] { floor(size, size - 400, 400); }}}),
                {"InstallLaunchApp, update of the last record"});
        int added = 0;
        AddRows(rows, runs,
                Interleaved(runs, {{restore, [&] { InstallLaunchApp(("New" + std::to_string(added++)).c_str(), "C:\\New\\new.exe"); }},
                                   {restore, [&] { floor(size, size, 400); floor(0, 0, 280); }}}),
                {"InstallLaunchApp, append"});
        const DWORD at = 280 + 400 * (count / 2);
        AddRows(rows, runs,
                Interleaved(runs, {{restore, [&] { UnregisterLaunchApp(middle.c_str()); }},
                                   {restore, [&] { floor(size, at, size - at - 400, true); }},
                                   {restore, [&] { floor.Replace(size, size - 400); }}}),
                {"UnregisterLaunchApp, middle record", "  the same beside the durable replace floor"});
        restore();
        // Every press also writes one entry of the press log; the first makes the log.
        LaunchApplication(last.c_str());
        LogFloor logFloor;
        AddRows(rows, runs,
                Interleaved(runs, {{drain, [&] { LaunchApplication(last.c_str()); }},
                                   {nothing, [&] { floor(size, 2, 278); logFloor(); }}}),
                {"LaunchApplication, last record, live window"});
        AddRows(rows, runs,
                Interleaved(runs, {{nothing, [&] { IsAppAlone(lastPath.c_str()); }}, {nothing, [&] { floor(2, 0, 0); }}}),
                {"IsAppAlone"});
        AddRows(rows, runs,
                Interleaved(runs, {{nothing, [&] { CheckPollingState(); }}, {nothing, [&] { floor(280, 0, 0); }}}),
                {"CheckPollingState"});
        AddRows(rows, runs,
                Interleaved(runs, {{nothing, [&] { PushLaunchPending(lastPath.c_str()); }},
                                   {nothing, [&] { floor(280, 2, 278); }}}),
                {"PushLaunchPending, matching"});
        PrintRows(count, rows);
    }
    PrintRatios();
    DestroyWindow(window);
    return 0;
}
