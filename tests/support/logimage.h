// SPDX-License-Identifier: MIT
// The press log "AUTOLNCH.LOG" decoded on the test side with its own offsets, so that a
// slip in the library's layout cannot hide behind the same slip here.
#pragma once
#include "support/dbimage.h"
#include <cstdint>
#include <string>
#include <vector>

namespace kt {

constexpr size_t kLogHeader = 64, kLogEntry = 1152, kLogSlots = 64;
constexpr size_t kLogSize = kLogHeader + kLogEntry * kLogSlots;   // 73792
constexpr uint32_t kLogNone = 0xFFFFFFFF;

enum LogOutcome : uint16_t {
    kTold = 1, kStarted = 2, kNotStartedKept = 3, kNotStartedUnregistered = 4, kNoRecord = 5,
    kArgumentRefused = 6, kDatabaseUnavailable = 7,
};
enum LogCall : uint16_t { kByName = 1, kByCommand = 2 };

struct LogEntryImage {
    size_t slot = 0;
    uint32_t number = 0;
    bool checksumOk = false;
    uint16_t call = 0, outcome = 0;
    uint32_t processId = 0, argumentLength = 0, recordIndex = 0, window = 0, result = 0;
    std::string argument, program, recordName, recordCommand, device, event;
};

struct LogView {
    bool header = false;   // the mark, the sizes and the header's checksum hold
    uint32_t next = 0;
    std::vector<LogEntryImage> entries;   // the written slots, newest first
};

std::string PressLogPath();   // the Windows directory's AUTOLNCH.LOG
Bytes ReadLog();
void RemoveLog();             // the file, a link, or a directory standing in its place
LogView ParseLog(const Bytes& file);
LogView ReadLogView();
// The newest entry, or an empty one (number 0) when there is none.
LogEntryImage NewestEntry();

// A log as a writer of `version` leaves it: the mark, the version, the sizes of this
// version's layout, NextNumber `next` and the header's checksum, then every byte up to
// `size` from a pattern of its own, so that any byte a press rewrote shows.
Bytes MakeLogImage(uint16_t version, size_t size = kLogSize, uint32_t next = 5);

} // namespace kt
