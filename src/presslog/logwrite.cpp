#include "presslog/logwrite.h"
#include "presslog/logcheck.h"
#include "presslog/loglock.h"
#include "presslog/logpath.h"
#include "regdb/fieldtext.h"
#include "regdb/filehandle.h"

namespace kvb {
namespace {

using LogHandle = FileHandle;

void Warn(const char* text)
{
    OutputDebugStringA(text);
}

HANDLE OpenLog(DWORD disposition)
{
    const char* path = PressLogPath();
    if (!path)
        return INVALID_HANDLE_VALUE;
    return CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool Seek(HANDLE h, DWORD offset)
{
    return SetFilePointer(h, static_cast<LONG>(offset), nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER;
}

DWORD ReadAt(HANDLE h, DWORD offset, void* buffer, DWORD size)
{
    DWORD got = 0;
    if (!Seek(h, offset) || !ReadFile(h, buffer, size, &got, nullptr))
        return 0;
    return got;
}

bool WriteAt(HANDLE h, DWORD offset, const void* buffer, DWORD size)
{
    DWORD put = 0;
    return Seek(h, offset) && WriteFile(h, buffer, size, &put, nullptr) && put == size;
}

bool ReadUsableHeader(HANDLE h, PressLogHeader& header)
{
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(h, &size))
        return false;
    ZeroMemory(&header, sizeof header);
    DWORD got = ReadAt(h, 0, &header, sizeof header);
    return CheckLogHeader(header, got, static_cast<ULONGLONG>(size.QuadPart)) == LogState::Usable;
}

// Whatever the file held goes: a new header, then empty slots. Extending the file reads
// back as zero bytes, so the slots cost no write of their own.
bool StartAfresh(HANDLE h, PressLogHeader& header)
{
    NewLogHeader(header);
    return Seek(h, 0) && SetEndOfFile(h) && WriteAt(h, 0, &header, sizeof header) && Seek(h, kLogFileSize) &&
           SetEndOfFile(h);
}

} // namespace

DWORD AppendPressEntry(PressLogEntry& entry)
{
    PressLogLock lock;
    if (!lock.owned()) {
        Warn("kvbreg32: the press log stayed locked; this press is not logged\n");
        return 0;
    }
    LogHandle log(OpenLog(OPEN_ALWAYS));
    if (!log.valid()) {
        Warn("kvbreg32: the press log cannot be opened for writing; this press is not logged\n");
        return 0;
    }
    PressLogHeader header;
    if (!ReadUsableHeader(log.get(), header)) {
        Warn("kvbreg32: the press log was missing, damaged or foreign; it is started afresh\n");
        if (!StartAfresh(log.get(), header)) {
            Warn("kvbreg32: the press log cannot be written; this press is not logged\n");
            return 0;
        }
    }
    entry.Number = header.NextNumber;
    SealLogEntry(entry);
    // The entry before the header: a writer stopped between the two leaves a whole entry
    // that the next one overwrites. After 4294967295 entries the next number wraps to 0,
    // which no header may hold, and the log starts afresh.
    if (!WriteAt(log.get(), LogEntryOffset(LogSlotOf(entry.Number)), &entry, sizeof entry))
        return 0;
    header.NextNumber = entry.Number + 1;
    SealLogHeader(header);
    WriteAt(log.get(), 0, &header, sizeof header);
    return entry.Number;
}

bool CreatePressLog()
{
    PressLogLock lock;
    if (!lock.owned())
        return false;
    LogHandle log(OpenLog(CREATE_NEW));
    PressLogHeader header;
    return log.valid() && StartAfresh(log.get(), header);
}

DWORD NextPressNumber()
{
    PressLogLock lock;
    LogHandle log(OpenLog(OPEN_EXISTING));
    PressLogHeader header;
    return lock.owned() && log.valid() && ReadUsableHeader(log.get(), header) ? header.NextNumber : 0;
}

bool AddStillImageEvent(DWORD since, const char* device, const char* event)
{
    PressLogLock lock;
    if (!lock.owned())
        return false;
    LogHandle log(OpenLog(OPEN_EXISTING));
    PressLogHeader header;
    if (!log.valid() || !ReadUsableHeader(log.get(), header))
        return false;
    const DWORD next = header.NextNumber;
    const DWORD oldest = next > kLogSlots ? next - kLogSlots : 1;
    const DWORD process = GetCurrentProcessId();
    // Newest first, from the number the header is about to hand out (a writer stopped
    // before its header leaves its entry there) down to the oldest the ring holds.
    for (DWORD number = next; number >= oldest && number >= since && number != 0; --number) {
        DWORD slot = LogSlotOf(number);
        PressLogEntry entry;
        if (ReadAt(log.get(), LogEntryOffset(slot), &entry, sizeof entry) != sizeof entry)
            continue;
        if (entry.Number != number || !LogEntryUsable(entry, slot, next) || entry.ProcessId != process)
            continue;
        StringToField(device ? device : "", entry.Device, sizeof entry.Device);
        StringToField(event ? event : "", entry.Event, sizeof entry.Event);
        SealLogEntry(entry);
        return WriteAt(log.get(), LogEntryOffset(slot), &entry, sizeof entry);
    }
    return false;
}

} // namespace kvb
