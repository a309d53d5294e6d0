// SPDX-License-Identifier: MIT
// The press an application is handling, as the press log keeps it: for the application
// that asks on each "ScannerButton", or when PushLaunchPending said a press started it.
#include "kvbreg32.h"
#include "common/ansi_text.h"
#include "launch/starting_copy.h"
#include "presslog/logfind.h"
#include "presslog/loglock.h"
#include "regdb/dblock.h"
#include "regdb/fieldtext.h"
#include "regdb/layout.h"
#include <tlhelp32.h>

using namespace kvb;

namespace {

static_assert(KVBREG32_OUTCOME_TOLD == static_cast<int>(PressOutcome::Told), "the log's outcome Told");
static_assert(KVBREG32_OUTCOME_STARTED == static_cast<int>(PressOutcome::Started), "the log's outcome Started");
static_assert(KVBREG32_PRESSFLAG_HELD == kPressNoteHeldForStart, "the log's note of a held press");
static_assert(KVBREG32_PRESS_DEVICE_CHARS == kLogDeviceSize && KVBREG32_PRESS_EVENT_CHARS == kLogEventSize,
              "the device and event as the log holds them");

// A press's entry is written once it has been posted or its program started: after the
// log's lock (1 s at most) and, for a start, once WinExec has returned.
constexpr DWORD kButtonPressWaitMs = 3000;
constexpr DWORD kButtonPressPollMs = 20;

// The press that started this process began before it: at most the press's own bound and
// the wait for a starting copy earlier, and a little for the start itself.
constexpr ULONGLONG kStartedBeforeUs = (kPressCallBoundMs + kStartingBoundMs + 2000) * 10000ULL;
constexpr ULONGLONG kClockSlack = 10000000;   // 1 s in 100 ns units

ULONGLONG Ticks(const FILETIME& t)
{
    return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

// This process as a press finds it: when it was made, and by which process.
struct ThisProcess {
    ULONGLONG created;
    DWORD parent;   // 0 when it cannot be told
};

DWORD ParentProcessId()
{
    DWORD parent = 0;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 0;
    PROCESSENTRY32 process;
    process.dwSize = sizeof process;
    for (BOOL more = Process32First(snapshot, &process); more; more = Process32Next(snapshot, &process)) {
        if (process.th32ProcessID == GetCurrentProcessId()) {
            parent = process.th32ParentProcessID;
            break;
        }
    }
    CloseHandle(snapshot);
    return parent;
}

// A press of this process: told to one of its windows, or the start that made it, which
// the process that started it wrote, before this process was made (an id may be used
// again by a later process, never by two at once).
bool OfThisProcess(const PressLogEntry& entry, const void* context)
{
    const ThisProcess& self = *static_cast<const ThisProcess*>(context);
    if (entry.Outcome == static_cast<WORD>(PressOutcome::Told)) {
        DWORD pid = 0;
        HWND window = StoredWindow(entry.Window);
        return IsWindow(window) && GetWindowThreadProcessId(window, &pid) && pid == GetCurrentProcessId();
    }
    const ULONGLONG at = Ticks(entry.Time);
    return self.parent != 0 && entry.ProcessId == self.parent && at + kStartedBeforeUs >= self.created &&
           at <= self.created + kClockSlack;
}

// The press, waited for within the bound; false when there is none by then.
bool FindPress(const char* appName, DWORD after, PressLogEntry& entry)
{
    FILETIME created, exited, kernel, user;
    ThisProcess self = {0, 0};
    if (after == 0) {
        if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
            return false;
        self.created = Ticks(created);
        self.parent = ParentProcessId();
    }
    const Deadline deadline(kButtonPressWaitMs);
    for (;;) {
        if (FindPressAfter(appName, after, after == 0 ? OfThisProcess : nullptr, &self, entry))
            return true;
        if (deadline.LeftMs() == 0)
            return false;
        Sleep(kButtonPressPollMs);
    }
}

template <typename Press>
void FillCommon(const PressLogEntry& entry, Press& press)
{
    press.dwNumber = entry.Number;
    press.ftTime = entry.Time;
    press.dwOutcome = entry.Outcome;
    press.dwFlags = entry.Notes & kPressNoteHeldForStart;
}

// The field's text, cut to the caller's buffer.
void CopyField(const char* field, size_t size, char* out, size_t outSize)
{
    char text[kFieldCopySize];
    FieldToString(field, size, text, sizeof text);
    lstrcpynA(out, text, static_cast<int>(outSize));
}

DWORD ResultOf(const PressLogEntry& entry)
{
    return entry.Device[0] || entry.Event[0] ? KVBREG32_PRESS_BUTTON : KVBREG32_PRESS_NO_BUTTON;
}

void WideFromField(const char* field, size_t size, WCHAR* out, int outChars)
{
    char text[kFieldCopySize];
    FieldToString(field, size, text, sizeof text);
    if (!MultiByteToWideChar(CP_ACP, 0, text, -1, out, outChars))
        out[0] = L'\0';
}

} // namespace

DWORD WINAPI GetButtonPress(LPCSTR appName, DWORD afterNumber, KVBREG32_BUTTON_PRESS* press)
{
    if (!appName || !press || press->cbSize < sizeof *press)
        return KVBREG32_PRESS_NONE;
    PressLogEntry entry;
    if (!FindPress(appName, afterNumber, entry))
        return KVBREG32_PRESS_NONE;
    FillCommon(entry, *press);
    CopyField(entry.Device, sizeof entry.Device, press->szDevice, sizeof press->szDevice);
    CopyField(entry.Event, sizeof entry.Event, press->szEvent, sizeof press->szEvent);
    return ResultOf(entry);
}

DWORD WINAPI GetButtonPressW(LPCWSTR appName, DWORD afterNumber, KVBREG32_BUTTON_PRESSW* press)
{
    char name[kLogRecordNameSize];
    if (!press || press->cbSize < sizeof *press || !WideToAnsiField(appName, name, sizeof name))
        return KVBREG32_PRESS_NONE;
    PressLogEntry entry;
    if (!FindPress(name, afterNumber, entry))
        return KVBREG32_PRESS_NONE;
    FillCommon(entry, *press);
    WideFromField(entry.Device, sizeof entry.Device, press->szDevice, KVBREG32_PRESS_DEVICE_CHARS);
    WideFromField(entry.Event, sizeof entry.Event, press->szEvent, KVBREG32_PRESS_EVENT_CHARS);
    return ResultOf(entry);
}
