// Cost of the exported calls at large databases, beside the floor each cannot go below:
// one read of the bytes it must look at plus one write of the bytes it changes, done with
// plain CreateFile/ReadFile/WriteFile (for a press, also one entry of the press log). Run outside the still-image era, so that what is
// measured is the database work.
// usage: kvbbench [SIZE...]     (default 1000 10000 65000)
#include "kvbreg32.h"
#include "support/dbimage.h"
#include "support/files.h"
#include "support/logimage.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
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
struct Floor {
    std::vector<uint8_t> buffer;
    void operator()(DWORD readBytes, DWORD writeAt, DWORD writeBytes, bool truncate = false)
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
        CloseHandle(h);
    }
};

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
    std::vector<unsigned> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::strtoul(argv[i], nullptr, 10));
    if (sizes.empty())
        sizes = {1000, 10000, 65000};

    WNDCLASSA wc = {};
    wc.lpfnWndProc = QuietProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "KvbBench";
    RegisterClassA(&wc);
    HWND window = CreateWindowA("KvbBench", "bench", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr,
                                wc.hInstance, nullptr);

    std::printf("%-8s %-44s %12s %12s %7s\n", "records", "call", "median us", "floor us", "ratio");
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

        struct Row { const char* call; double us; double floorUs; };
        std::vector<Row> rows;
        restore();
        rows.push_back({"InstallLaunchApp, update of the last record",
                        Median(runs, nothing, [&] { InstallLaunchApp(last.c_str(), lastPath.c_str()); }),
                        Median(runs, nothing, [&] { floor(size, size - 400, 400); })});
        int added = 0;
        rows.push_back({"InstallLaunchApp, append",
                        Median(runs, restore, [&] { InstallLaunchApp(("New" + std::to_string(added++)).c_str(), "C:\\New\\new.exe"); }),
                        Median(runs, restore, [&] { floor(size, size, 400); floor(0, 0, 280); })});
        rows.push_back({"UnregisterLaunchApp, middle record",
                        Median(runs, restore, [&] { UnregisterLaunchApp(middle.c_str()); }),
                        Median(runs, restore, [&] {
                            DWORD at = 280 + 400 * (count / 2);
                            floor(size, at, size - at - 400, true);
                        })});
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
        for (const auto& r : rows)
            std::printf("%-8u %-44s %12.0f %12.0f %7.2f\n", count, r.call, r.us, r.floorUs, r.us / r.floorUs);
        std::fflush(stdout);
    }
    DestroyWindow(window);
    return 0;
}
