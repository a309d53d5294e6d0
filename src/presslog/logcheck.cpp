// SPDX-License-Identifier: MIT
#include "presslog/logcheck.h"

namespace kvb {

DWORD LogChecksum(const void* bytes, DWORD size)
{
    constexpr DWORD kPrime = 16777619u;
    // A zero byte only multiplies the hash by the prime, so four of them multiply it by the
    // prime's fourth power: an entry is mostly the zeros after its texts' NULs, and each
    // step of the byte loop waits for the multiplication before it.
    constexpr DWORD kPrime4 = kPrime * kPrime * kPrime * kPrime;
    const BYTE* p = static_cast<const BYTE*>(bytes);
    DWORD hash = 2166136261u;
    DWORD i = 0;
    while (i < size) {
        if (i + 4 <= size && p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 0 && p[i + 3] == 0) {
            hash *= kPrime4;
            i += 4;
            continue;
        }
        hash ^= p[i];
        hash *= kPrime;
        ++i;
    }
    return hash;
}

void NewLogHeader(PressLogHeader& header)
{
    ZeroMemory(&header, sizeof header);
    CopyMemory(header.Magic, kLogMagic, sizeof header.Magic);
    header.Version = kLogVersion;
    header.HeaderSize = kLogHeaderSize;
    header.EntrySize = kLogEntrySize;
    header.Slots = kLogSlots;
    header.NextNumber = 1;
    SealLogHeader(header);
}

void SealLogHeader(PressLogHeader& header)
{
    // Reserved lies behind the checksum and is not summed, so its bytes do not affect the check.
    header.Checksum = LogChecksum(&header, offsetof(PressLogHeader, Checksum));
}

void SealLogEntry(PressLogEntry& entry)
{
    // The field lies inside the summed bytes, so it counts as 0 here and in LogEntryUsable alike.
    entry.Checksum = 0;
    entry.Checksum = LogChecksum(&entry, sizeof entry);
}

LogState CheckLogHeader(const PressLogHeader& header, DWORD headerBytes, ULONGLONG fileSize)
{
    // A file too short to hold the mark is a log cut short, most likely while it was made.
    if (headerBytes >= sizeof header.Magic && !RtlEqualMemory(header.Magic, kLogMagic, sizeof header.Magic))
        return LogState::Foreign;
    // A later version may have a layout of its own, of any length: it is not ours to judge,
    // once its header's checksum holds (every version seals its first 20 bytes the same
    // way). Random bytes after the mark are a damaged log.
    if (headerBytes >= offsetof(PressLogHeader, Checksum) + sizeof header.Checksum && header.Version > kLogVersion &&
        header.Checksum == LogChecksum(&header, offsetof(PressLogHeader, Checksum)))
        return LogState::Newer;
    if (fileSize != kLogFileSize)
        return LogState::WrongLength;
    if (headerBytes != kLogHeaderSize)
        return LogState::Damaged;
    bool sound = header.Version == kLogVersion && header.HeaderSize == kLogHeaderSize &&
                 header.EntrySize == kLogEntrySize && header.Slots == kLogSlots && header.NextNumber != 0 &&
                 header.Checksum == LogChecksum(&header, offsetof(PressLogHeader, Checksum));
    return sound ? LogState::Usable : LogState::Damaged;
}

bool LogEntryUsable(const PressLogEntry& entry, DWORD slot, DWORD nextNumber)
{
    // With nextNumber 100, numbers 36 to 100 pass. The subtraction is unsigned and would wrap if
    // larger numbers were not refused before it.
    if (entry.Number == 0 || entry.Number > nextNumber || nextNumber - entry.Number > kLogSlots)
        return false;
    if (LogSlotOf(entry.Number) != slot)
        return false;
    if (entry.Call < static_cast<WORD>(PressCall::LaunchApplication) || entry.Call > static_cast<WORD>(PressCall::LaunchExe))
        return false;
    if (entry.Outcome < 1 || entry.Outcome > kLastPressOutcome)
        return false;
    PressLogEntry copy = entry;
    copy.Checksum = 0;
    return LogChecksum(&copy, sizeof copy) == entry.Checksum;
}

} // namespace kvb
