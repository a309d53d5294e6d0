// SPDX-License-Identifier: MIT
// The seam itself, linked into the seam build of the DLL only (see seam.h). The test
// arms it through the exports below, in the process that makes the call.
// Compiled with KVB_SEAM_IMPLEMENTATION: the names below are the system's own.
#include "seam.h"

namespace {

constexpr LONG kLoggedCalls = 4096;

volatile LONG g_calls;
int g_mode = KvbSeamCount;
LONG g_target;
DWORD g_error;
const char* g_names[kLoggedCalls];

// Counts the call and says whether it is to fail (with the armed error as its last
// error); at the armed call of the kill mode the process ends here, before the call.
bool Refused(const char* name)
{
    LONG n = InterlockedIncrement(&g_calls);
    if (n <= kLoggedCalls)
        g_names[n - 1] = name;
    if (n != g_target)
        return false;
    if (g_mode == KvbSeamKill)
        TerminateProcess(GetCurrentProcess(), KVB_SEAM_KILL_EXIT);
    if (g_mode != KvbSeamFail)
        return false;
    SetLastError(g_error);
    return true;
}

FARPROC RealExport(const char* module, const char* name)
{
    HMODULE h = GetModuleHandleA(module);
    return h ? GetProcAddress(h, name) : nullptr;
}

using GetFileInformationByHandleExFn = BOOL(WINAPI*)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD);
using SetFileInformationByHandleFn = BOOL(WINAPI*)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD);
using GetFinalPathNameByHandleWFn = DWORD(WINAPI*)(HANDLE, LPWSTR, DWORD, DWORD);
using GetKernelObjectSecurityFn = BOOL(WINAPI*)(HANDLE, SECURITY_INFORMATION, PSECURITY_DESCRIPTOR, DWORD, LPDWORD);
using SetKernelObjectSecurityFn = BOOL(WINAPI*)(HANDLE, SECURITY_INFORMATION, PSECURITY_DESCRIPTOR);

template <class Fn>
Fn Real(const char* module, const char* name)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(RealExport(module, name)));
}

BOOL WINAPI SeamGetFileInformationByHandleEx(HANDLE h, FILE_INFO_BY_HANDLE_CLASS c, LPVOID info, DWORD size)
{
    if (Refused("GetFileInformationByHandleEx"))
        return FALSE;
    return Real<GetFileInformationByHandleExFn>("kernel32.dll", "GetFileInformationByHandleEx")(h, c, info, size);
}

BOOL WINAPI SeamSetFileInformationByHandle(HANDLE h, FILE_INFO_BY_HANDLE_CLASS c, LPVOID info, DWORD size)
{
    if (Refused(c == FileBasicInfo ? "SetFileInformationByHandle(basic)" : "SetFileInformationByHandle(rename)"))
        return FALSE;
    return Real<SetFileInformationByHandleFn>("kernel32.dll", "SetFileInformationByHandle")(h, c, info, size);
}

DWORD WINAPI SeamGetFinalPathNameByHandleW(HANDLE h, LPWSTR out, DWORD size, DWORD flags)
{
    if (Refused("GetFinalPathNameByHandleW"))
        return 0;
    return Real<GetFinalPathNameByHandleWFn>("kernel32.dll", "GetFinalPathNameByHandleW")(h, out, size, flags);
}

using NtQueryInformationFileFn = LONG(WINAPI*)(HANDLE, PVOID, PVOID, ULONG, ULONG);

LONG WINAPI SeamNtQueryInformationFile(HANDLE h, PVOID io, PVOID info, ULONG size, ULONG what)
{
    constexpr LONG kStatusUnsuccessful = static_cast<LONG>(0xC0000001);
    if (Refused("NtQueryInformationFile"))
        return kStatusUnsuccessful;
    return Real<NtQueryInformationFileFn>("ntdll.dll", "NtQueryInformationFile")(h, io, info, size, what);
}

BOOL WINAPI SeamGetKernelObjectSecurity(HANDLE h, SECURITY_INFORMATION what, PSECURITY_DESCRIPTOR sd, DWORD size,
                                        LPDWORD need)
{
    if (Refused("GetKernelObjectSecurity"))
        return FALSE;
    return Real<GetKernelObjectSecurityFn>("advapi32.dll", "GetKernelObjectSecurity")(h, what, sd, size, need);
}

BOOL WINAPI SeamSetKernelObjectSecurity(HANDLE h, SECURITY_INFORMATION what, PSECURITY_DESCRIPTOR sd)
{
    if (Refused("SetKernelObjectSecurity"))
        return FALSE;
    return Real<SetKernelObjectSecurityFn>("advapi32.dll", "SetKernelObjectSecurity")(h, what, sd);
}

using SignalObjectAndWaitFn = DWORD(WINAPI*)(HANDLE, HANDLE, DWORD, BOOL);

// Counted as a lock's wait is; a refused one lets nothing go, as the system's own refusal.
DWORD WINAPI SeamSignalObjectAndWait(HANDLE signal, HANDLE wait, DWORD ms, BOOL alertable)
{
    if (Refused("SignalObjectAndWait"))
        return WAIT_FAILED;
    return Real<SignalObjectAndWaitFn>("kernel32.dll", "SignalObjectAndWait")(signal, wait, ms, alertable);
}

struct SeamExport {
    const char* name;
    FARPROC fn;
};

FARPROC AsFarProc(void* fn)
{
    return reinterpret_cast<FARPROC>(fn);
}

} // namespace

extern "C" {

// Arms the seam: from now on calls count from 1, and call k fails with `error` or ends
// the process, as `mode` says. KvbSeamCount with any k only counts.
__declspec(dllexport) void KvbSeamArm(int mode, LONG k, DWORD error)
{
    g_mode = mode;
    g_target = mode == KvbSeamCount ? 0 : k;
    g_error = error;
    InterlockedExchange(&g_calls, 0);
}

// The calls counted since the seam was armed.
__declspec(dllexport) LONG KvbSeamCalls()
{
    return g_calls;
}

// The name of call `k` (from 1) since the seam was armed; null past the calls logged.
__declspec(dllexport) const char* KvbSeamCallName(LONG k)
{
    return k >= 1 && k <= g_calls && k <= kLoggedCalls ? g_names[k - 1] : nullptr;
}

// Each call of the system the seam stands in for: counted, failed with the armed error
// (returning the system's own failure value) or the process ended, else made.
#define KVB_SEAM_CALL(Ret, Name, Failed, Params, Args) \
    Ret WINAPI KvbSeam##Name Params                    \
    {                                                  \
        if (Refused(#Name))                            \
            return Failed;                             \
        return Name Args;                              \
    }

KVB_SEAM_CALL(HANDLE, CreateFileA, INVALID_HANDLE_VALUE,
              (LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa, DWORD how, DWORD flags, HANDLE model),
              (path, access, share, sa, how, flags, model))
KVB_SEAM_CALL(BOOL, ReadFile, FALSE,
              (HANDLE h, LPVOID buffer, DWORD size, LPDWORD got, LPOVERLAPPED overlapped),
              (h, buffer, size, got, overlapped))
KVB_SEAM_CALL(BOOL, WriteFile, FALSE,
              (HANDLE h, LPCVOID buffer, DWORD size, LPDWORD put, LPOVERLAPPED overlapped),
              (h, buffer, size, put, overlapped))
KVB_SEAM_CALL(DWORD, SetFilePointer, INVALID_SET_FILE_POINTER,
              (HANDLE h, LONG low, PLONG high, DWORD method),
              (h, low, high, method))
KVB_SEAM_CALL(BOOL, SetEndOfFile, FALSE, (HANDLE h), (h))
KVB_SEAM_CALL(BOOL, FlushFileBuffers, FALSE, (HANDLE h), (h))
KVB_SEAM_CALL(DWORD, GetFileSize, INVALID_FILE_SIZE, (HANDLE h, LPDWORD high), (h, high))
KVB_SEAM_CALL(BOOL, GetFileSizeEx, FALSE, (HANDLE h, PLARGE_INTEGER size), (h, size))
KVB_SEAM_CALL(BOOL, GetFileInformationByHandle, FALSE, (HANDLE h, LPBY_HANDLE_FILE_INFORMATION info), (h, info))
KVB_SEAM_CALL(BOOL, MoveFileExA, FALSE, (LPCSTR from, LPCSTR to, DWORD flags), (from, to, flags))
KVB_SEAM_CALL(BOOL, DeleteFileA, FALSE, (LPCSTR path), (path))
KVB_SEAM_CALL(DWORD, GetFileAttributesA, INVALID_FILE_ATTRIBUTES, (LPCSTR path), (path))
KVB_SEAM_CALL(BOOL, SetFileAttributesA, FALSE, (LPCSTR path, DWORD attributes), (path, attributes))
KVB_SEAM_CALL(HANDLE, FindFirstFileA, INVALID_HANDLE_VALUE,
              (LPCSTR pattern, LPWIN32_FIND_DATAA found),
              (pattern, found))
KVB_SEAM_CALL(BOOL, FindNextFileA, FALSE, (HANDLE search, LPWIN32_FIND_DATAA found), (search, found))
KVB_SEAM_CALL(HANDLE, CreateMutexA, nullptr,
              (LPSECURITY_ATTRIBUTES sa, BOOL owned, LPCSTR name),
              (sa, owned, name))
KVB_SEAM_CALL(HANDLE, OpenMutexA, nullptr, (DWORD access, BOOL inherit, LPCSTR name), (access, inherit, name))
KVB_SEAM_CALL(DWORD, WaitForSingleObject, WAIT_FAILED, (HANDLE h, DWORD ms), (h, ms))
KVB_SEAM_CALL(HANDLE, OpenProcess, nullptr, (DWORD access, BOOL inherit, DWORD id), (access, inherit, id))
KVB_SEAM_CALL(DWORD, GetShortPathNameW, 0, (LPCWSTR path, LPWSTR out, DWORD size), (path, out, size))

UINT WINAPI KvbSeamGetWindowsDirectoryA(LPSTR out, UINT size)
{
    char dir[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("KVB_SEAM_WINDIR", dir, sizeof dir);
    if (n == 0 || n >= sizeof dir)
        return GetWindowsDirectoryA(out, size);
    if (n >= size)
        return n + 1;
    CopyMemory(out, dir, n + 1);
    return n;
}

FARPROC WINAPI KvbSeamGetProcAddress(HMODULE module, LPCSTR name)
{
    static const SeamExport kSeamForms[] = {
        {"GetFileInformationByHandleEx", AsFarProc(reinterpret_cast<void*>(SeamGetFileInformationByHandleEx))},
        {"SetFileInformationByHandle", AsFarProc(reinterpret_cast<void*>(SeamSetFileInformationByHandle))},
        {"GetFinalPathNameByHandleW", AsFarProc(reinterpret_cast<void*>(SeamGetFinalPathNameByHandleW))},
        {"NtQueryInformationFile", AsFarProc(reinterpret_cast<void*>(SeamNtQueryInformationFile))},
        {"GetKernelObjectSecurity", AsFarProc(reinterpret_cast<void*>(SeamGetKernelObjectSecurity))},
        {"SetKernelObjectSecurity", AsFarProc(reinterpret_cast<void*>(SeamSetKernelObjectSecurity))},
        {"SignalObjectAndWait", AsFarProc(reinterpret_cast<void*>(SeamSignalObjectAndWait))},
    };
    FARPROC real = GetProcAddress(module, name);
    // A name given by ordinal is no name of ours; a call the system lacks stays lacking.
    if (!real || reinterpret_cast<ULONG_PTR>(name) <= 0xFFFF)
        return real;
    for (const SeamExport& form : kSeamForms)
        if (lstrcmpA(form.name, name) == 0)
            return form.fn;
    return real;
}

} // extern "C"
