// SPDX-License-Identifier: MIT
// The system calls of later Windows versions that the library uses where the system has
// them, each looked up once per process, as Wine's own code does; null where the system
// lacks one (Windows before Vista has none of the by-handle queries, the 9x family no
// security and no native calls), and the caller then takes the older way.
#pragma once
#include <windows.h>

namespace kvb {

struct OptionalCalls {
    BOOL(WINAPI* getFileInformationByHandleEx)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD);
    BOOL(WINAPI* setFileInformationByHandle)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD);
    DWORD(WINAPI* getFinalPathNameByHandleW)(HANDLE, LPWSTR, DWORD, DWORD);
    BOOL(WINAPI* getKernelObjectSecurity)(HANDLE, SECURITY_INFORMATION, PSECURITY_DESCRIPTOR, DWORD, LPDWORD);
    BOOL(WINAPI* setKernelObjectSecurity)(HANDLE, SECURITY_INFORMATION, PSECURITY_DESCRIPTOR);
    // The native query by handle, for the one class no documented call gives as cheaply:
    // the file's index on its volume (FileInternalInformation). Every NT system has it.
    LONG(WINAPI* ntQueryInformationFile)(HANDLE, PVOID, PVOID, ULONG, ULONG);
    // Lets one object go and waits for another in one call (NT 4.0 on; not the 9x family).
    DWORD(WINAPI* signalObjectAndWait)(HANDLE, HANDLE, DWORD, BOOL);
};

// The table, looked up at the first call of the process.
const OptionalCalls& Optional();

} // namespace kvb
