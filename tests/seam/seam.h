// SPDX-License-Identifier: MIT
// Test builds only, included ahead of every source of the seam build of the DLL: every
// system call by which the library reaches its files and its locks goes through one
// counter instead, which can fail the k-th call with a chosen error and go on, or end
// the process at the k-th call before it is made. The shipped DLL has none of this.
//
// Counted: opening and creating files, reading, writing, moving the file position,
// setting the end, flushing, sizes and attributes (get and set, by name and by handle),
// the resolved path of a handle, a path's short form, renames and moves, deletes, folder
// listings, security (get and set), the locks' create, open and wait (a wait that lets
// another lock go included), and the look at whether another process runs. Not counted:
// closing a handle and letting a mutex go, which no system refuses on a handle it gave
// out. The calls the library asks GetProcAddress for (the by-handle queries of Vista and
// later, the native one of a file's index, the security calls, the wait that lets one
// lock go) are handed out as their seam forms, so they are counted too.
#pragma once
#include <windows.h>
// WinExec's result on demand too (KVB_FAKE_WINEXEC), for a press whose start fails for
// want of resources.
#include "../presslog/fake_winexec.h"

#ifdef __cplusplus
extern "C" {
#endif

// What the seam does at the k-th call (counted from 1 after KvbSeamArm).
enum KvbSeamMode { KvbSeamCount = 0, KvbSeamFail = 1, KvbSeamKill = 2 };
// The exit code of a process the seam ended.
#define KVB_SEAM_KILL_EXIT 0x5EA1u

HANDLE WINAPI KvbSeamCreateFileA(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);
BOOL WINAPI KvbSeamReadFile(HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED);
BOOL WINAPI KvbSeamWriteFile(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
DWORD WINAPI KvbSeamSetFilePointer(HANDLE, LONG, PLONG, DWORD);
BOOL WINAPI KvbSeamSetEndOfFile(HANDLE);
BOOL WINAPI KvbSeamFlushFileBuffers(HANDLE);
DWORD WINAPI KvbSeamGetFileSize(HANDLE, LPDWORD);
BOOL WINAPI KvbSeamGetFileSizeEx(HANDLE, PLARGE_INTEGER);
BOOL WINAPI KvbSeamGetFileInformationByHandle(HANDLE, LPBY_HANDLE_FILE_INFORMATION);
BOOL WINAPI KvbSeamMoveFileExA(LPCSTR, LPCSTR, DWORD);
BOOL WINAPI KvbSeamDeleteFileA(LPCSTR);
DWORD WINAPI KvbSeamGetFileAttributesA(LPCSTR);
BOOL WINAPI KvbSeamSetFileAttributesA(LPCSTR, DWORD);
HANDLE WINAPI KvbSeamFindFirstFileA(LPCSTR, LPWIN32_FIND_DATAA);
BOOL WINAPI KvbSeamFindNextFileA(HANDLE, LPWIN32_FIND_DATAA);
HANDLE WINAPI KvbSeamCreateMutexA(LPSECURITY_ATTRIBUTES, BOOL, LPCSTR);
HANDLE WINAPI KvbSeamOpenMutexA(DWORD, BOOL, LPCSTR);
DWORD WINAPI KvbSeamWaitForSingleObject(HANDLE, DWORD);
HANDLE WINAPI KvbSeamOpenProcess(DWORD, BOOL, DWORD);
DWORD WINAPI KvbSeamGetShortPathNameW(LPCWSTR, LPWSTR, DWORD);
// Not counted: the Windows directory the seam's runs use (KVB_SEAM_WINDIR when set), so
// that each run of the test has a folder of its own.
UINT WINAPI KvbSeamGetWindowsDirectoryA(LPSTR, UINT);
FARPROC WINAPI KvbSeamGetProcAddress(HMODULE, LPCSTR);

#ifdef __cplusplus
}
#endif

#ifndef KVB_SEAM_IMPLEMENTATION
#define CreateFileA KvbSeamCreateFileA
#define ReadFile KvbSeamReadFile
#define WriteFile KvbSeamWriteFile
#define SetFilePointer KvbSeamSetFilePointer
#define SetEndOfFile KvbSeamSetEndOfFile
#define FlushFileBuffers KvbSeamFlushFileBuffers
#define GetFileSize KvbSeamGetFileSize
#define GetFileSizeEx KvbSeamGetFileSizeEx
#define GetFileInformationByHandle KvbSeamGetFileInformationByHandle
#define MoveFileExA KvbSeamMoveFileExA
#define DeleteFileA KvbSeamDeleteFileA
#define GetFileAttributesA KvbSeamGetFileAttributesA
#define SetFileAttributesA KvbSeamSetFileAttributesA
#define FindFirstFileA KvbSeamFindFirstFileA
#define FindNextFileA KvbSeamFindNextFileA
#define CreateMutexA KvbSeamCreateMutexA
#define OpenMutexA KvbSeamOpenMutexA
#define WaitForSingleObject KvbSeamWaitForSingleObject
#define OpenProcess KvbSeamOpenProcess
#define GetShortPathNameW KvbSeamGetShortPathNameW
#define GetWindowsDirectoryA KvbSeamGetWindowsDirectoryA
#define GetProcAddress KvbSeamGetProcAddress
#endif
