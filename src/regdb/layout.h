// SPDX-License-Identifier: MIT
// The byte layout of "AUTOLNCH.REG": a 16-bit record count, the 278-byte
// Preferences block, then one 400-byte record per application.
// All integers are little-endian, as on the only platform the file lives on.
#pragma once
#include <windows.h>
#include <cstddef>

namespace kvb {

constexpr DWORD kCountOffset = 0;
constexpr DWORD kCountSize = 2;
constexpr DWORD kPreferencesOffset = 2;
constexpr DWORD kPreferencesSize = 278;
constexpr DWORD kRecordsOffset = 280;
constexpr DWORD kRecordSize = 400;
constexpr DWORD kMaxRecordCount = 65535;
// A count that says as much as a count can: no record is appended past it, since a
// wrapped count of 0 would hide every record.
constexpr bool CountIsFull(DWORD count) { return count == kMaxRecordCount; }

constexpr int kAppNameSize = 128;
constexpr int kAppPathSize = 260;

// The registration calls store at most this many characters.
constexpr int kStoredNameChars = 79;
constexpr int kStoredPathChars = 255;

struct RegistryRecord {
    char AppName[kAppNameSize];
    char AppPath[kAppPathSize];
    DWORD AppWnd;
    DWORD Reserved;
    DWORD NewFlag;
};

struct Preferences {
    WORD Unnamed0;
    WORD PollingState;
    SHORT DefaultApp;
    WORD Unnamed6;
    WORD Unnamed8;
    WORD Unnamed10;
    WORD Unnamed12;
    WORD FirstTimeFlag;
    WORD LaunchPending;
    char LaunchAppPath[kAppPathSize];
};

static_assert(kPreferencesOffset == kCountOffset + kCountSize, "Preferences follow the count");
static_assert(kRecordsOffset == kPreferencesOffset + kPreferencesSize, "records follow Preferences");

static_assert(sizeof(RegistryRecord) == kRecordSize, "a record is 400 bytes");
static_assert(offsetof(RegistryRecord, AppName) == 0, "AppName");
static_assert(offsetof(RegistryRecord, AppPath) == 128, "AppPath");
static_assert(offsetof(RegistryRecord, AppWnd) == 388, "AppWnd");
static_assert(offsetof(RegistryRecord, Reserved) == 392, "Reserved");
static_assert(offsetof(RegistryRecord, NewFlag) == 396, "NewFlag");

static_assert(sizeof(Preferences) == kPreferencesSize, "Preferences is 278 bytes");
static_assert(offsetof(Preferences, Unnamed0) == 0, "word 0");
static_assert(offsetof(Preferences, PollingState) == 2, "PollingState");
static_assert(offsetof(Preferences, DefaultApp) == 4, "DefaultApp");
static_assert(offsetof(Preferences, Unnamed6) == 6, "word 6");
static_assert(offsetof(Preferences, Unnamed8) == 8, "word 8");
static_assert(offsetof(Preferences, Unnamed10) == 10, "word 10");
static_assert(offsetof(Preferences, Unnamed12) == 12, "word 12");
static_assert(offsetof(Preferences, FirstTimeFlag) == 14, "FirstTimeFlag");
static_assert(offsetof(Preferences, LaunchPending) == 16, "LaunchPending");
static_assert(offsetof(Preferences, LaunchAppPath) == 18, "LaunchAppPath");

// A window handle has 32 significant bits in processes of either bitness: AppWnd holds
// them, and they go back to a handle sign-extended, the documented way.
inline DWORD WindowToStore(HWND window) { return HandleToULong(window); }
inline HWND StoredWindow(DWORD appWnd) { return static_cast<HWND>(LongToHandle(static_cast<LONG>(appWnd))); }

constexpr DWORD RecordOffset(DWORD index) { return kRecordsOffset + kRecordSize * index; }
static_assert(RecordOffset(65535) == 26214280, "the largest file still fits a DWORD offset");

} // namespace kvb
