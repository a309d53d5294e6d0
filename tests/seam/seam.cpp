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

HANDLE WINAPI KvbSeamCreateFileA(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa, DWORD how,
                                 DWORD flags, HANDLE model)
{
    if (Refused("CreateFileA"))
        return INVALID_HANDLE_VALUE;
    return CreateFileA(path, access, share, sa, how, flags, model);
}

HANDLE WINAPI KvbSeamCreateFileW(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa, DWORD how,
                                 DWORD flags, HANDLE model)
{
    if (Refused("CreateFileW"))
        return INVALID_HANDLE_VALUE;
    return CreateFileW(path, access, share, sa, how, flags, model);
}

BOOL WINAPI KvbSeamReadFile(HANDLE h, LPVOID buffer, DWORD size, LPDWORD got, LPOVERLAPPED overlapped)
{
    if (Refused("ReadFile"))
        return FALSE;
    return ReadFile(h, buffer, size, got, overlapped);
}

BOOL WINAPI KvbSeamWriteFile(HANDLE h, LPCVOID buffer, DWORD size, LPDWORD put, LPOVERLAPPED overlapped)
{
    if (Refused("WriteFile"))
        return FALSE;
    return WriteFile(h, buffer, size, put, overlapped);
}

DWORD WINAPI KvbSeamSetFilePointer(HANDLE h, LONG low, PLONG high, DWORD method)
{
    if (Refused("SetFilePointer"))
        return INVALID_SET_FILE_POINTER;
    return SetFilePointer(h, low, high, method);
}

BOOL WINAPI KvbSeamSetFilePointerEx(HANDLE h, LARGE_INTEGER to, PLARGE_INTEGER at, DWORD method)
{
    if (Refused("SetFilePointerEx"))
        return FALSE;
    return SetFilePointerEx(h, to, at, method);
}

BOOL WINAPI KvbSeamSetEndOfFile(HANDLE h)
{
    if (Refused("SetEndOfFile"))
        return FALSE;
    return SetEndOfFile(h);
}

BOOL WINAPI KvbSeamFlushFileBuffers(HANDLE h)
{
    if (Refused("FlushFileBuffers"))
        return FALSE;
    return FlushFileBuffers(h);
}

DWORD WINAPI KvbSeamGetFileSize(HANDLE h, LPDWORD high)
{
    if (Refused("GetFileSize"))
        return INVALID_FILE_SIZE;
    return GetFileSize(h, high);
}

BOOL WINAPI KvbSeamGetFileSizeEx(HANDLE h, PLARGE_INTEGER size)
{
    if (Refused("GetFileSizeEx"))
        return FALSE;
    return GetFileSizeEx(h, size);
}

BOOL WINAPI KvbSeamGetFileInformationByHandle(HANDLE h, LPBY_HANDLE_FILE_INFORMATION info)
{
    if (Refused("GetFileInformationByHandle"))
        return FALSE;
    return GetFileInformationByHandle(h, info);
}

BOOL WINAPI KvbSeamMoveFileExA(LPCSTR from, LPCSTR to, DWORD flags)
{
    if (Refused("MoveFileExA"))
        return FALSE;
    return MoveFileExA(from, to, flags);
}

BOOL WINAPI KvbSeamMoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags)
{
    if (Refused("MoveFileExW"))
        return FALSE;
    return MoveFileExW(from, to, flags);
}

BOOL WINAPI KvbSeamReplaceFileW(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup, DWORD flags, LPVOID exclude,
                                LPVOID reserved)
{
    if (Refused("ReplaceFileW"))
        return FALSE;
    return ReplaceFileW(replaced, replacement, backup, flags, exclude, reserved);
}

BOOL WINAPI KvbSeamDeleteFileA(LPCSTR path)
{
    if (Refused("DeleteFileA"))
        return FALSE;
    return DeleteFileA(path);
}

BOOL WINAPI KvbSeamDeleteFileW(LPCWSTR path)
{
    if (Refused("DeleteFileW"))
        return FALSE;
    return DeleteFileW(path);
}

DWORD WINAPI KvbSeamGetFileAttributesA(LPCSTR path)
{
    if (Refused("GetFileAttributesA"))
        return INVALID_FILE_ATTRIBUTES;
    return GetFileAttributesA(path);
}

DWORD WINAPI KvbSeamGetFileAttributesW(LPCWSTR path)
{
    if (Refused("GetFileAttributesW"))
        return INVALID_FILE_ATTRIBUTES;
    return GetFileAttributesW(path);
}

BOOL WINAPI KvbSeamSetFileAttributesA(LPCSTR path, DWORD attributes)
{
    if (Refused("SetFileAttributesA"))
        return FALSE;
    return SetFileAttributesA(path, attributes);
}

BOOL WINAPI KvbSeamSetFileAttributesW(LPCWSTR path, DWORD attributes)
{
    if (Refused("SetFileAttributesW"))
        return FALSE;
    return SetFileAttributesW(path, attributes);
}

HANDLE WINAPI KvbSeamFindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA found)
{
    if (Refused("FindFirstFileA"))
        return INVALID_HANDLE_VALUE;
    return FindFirstFileA(pattern, found);
}

BOOL WINAPI KvbSeamFindNextFileA(HANDLE search, LPWIN32_FIND_DATAA found)
{
    if (Refused("FindNextFileA"))
        return FALSE;
    return FindNextFileA(search, found);
}

HANDLE WINAPI KvbSeamCreateMutexA(LPSECURITY_ATTRIBUTES sa, BOOL owned, LPCSTR name)
{
    if (Refused("CreateMutexA"))
        return nullptr;
    return CreateMutexA(sa, owned, name);
}

HANDLE WINAPI KvbSeamCreateMutexW(LPSECURITY_ATTRIBUTES sa, BOOL owned, LPCWSTR name)
{
    if (Refused("CreateMutexW"))
        return nullptr;
    return CreateMutexW(sa, owned, name);
}

HANDLE WINAPI KvbSeamOpenMutexA(DWORD access, BOOL inherit, LPCSTR name)
{
    if (Refused("OpenMutexA"))
        return nullptr;
    return OpenMutexA(access, inherit, name);
}

HANDLE WINAPI KvbSeamOpenMutexW(DWORD access, BOOL inherit, LPCWSTR name)
{
    if (Refused("OpenMutexW"))
        return nullptr;
    return OpenMutexW(access, inherit, name);
}

DWORD WINAPI KvbSeamWaitForSingleObject(HANDLE h, DWORD ms)
{
    if (Refused("WaitForSingleObject"))
        return WAIT_FAILED;
    return WaitForSingleObject(h, ms);
}

HANDLE WINAPI KvbSeamOpenProcess(DWORD access, BOOL inherit, DWORD id)
{
    if (Refused("OpenProcess"))
        return nullptr;
    return OpenProcess(access, inherit, id);
}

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
        {"GetKernelObjectSecurity", AsFarProc(reinterpret_cast<void*>(SeamGetKernelObjectSecurity))},
        {"SetKernelObjectSecurity", AsFarProc(reinterpret_cast<void*>(SeamSetKernelObjectSecurity))},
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
