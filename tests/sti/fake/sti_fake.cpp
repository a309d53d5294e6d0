// SPDX-License-Identifier: MIT
// A stand-in for the still-image service library "sti.dll", for the failures the real
// one cannot be made to show. A test places it beside its program and runs with
// WINEDLLOVERRIDES=sti=n. It writes one line per event into the file that the
// environment variable KVB_STI_LOG names, and fails the call that KVB_STI_FAIL names:
// "create" (StiCreateInstance) or "register" (RegisterLaunchApplication). Both are
// read at every call, so that a test can change them between its cases.
// Built a second time without its StiCreateInstance export (KVB_STI_WITHOUT_CREATE).
#define CINTERFACE
#include <windows.h>
#include <objbase.h>
#include <sti.h>
#include <cstdio>
#include <string>

#undef StiCreateInstance

namespace {

std::string Env(const char* name)
{
    char value[MAX_PATH];
    DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
    return n > 0 && n < sizeof value ? std::string(value, n) : std::string();
}

void Log(const std::string& line)
{
    std::string path = Env("KVB_STI_LOG");
    if (path.empty())
        return;
    HANDLE h = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return;
    std::string text = line + "\n";
    DWORD put = 0;
    WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &put, nullptr);
    CloseHandle(h);
}

bool Failing(const char* call)
{
    return Env("KVB_STI_FAIL") == call;
}

std::string Narrow(LPCWSTR text)
{
    if (!text)
        return "(null)";
    char out[1024];
    int n = WideCharToMultiByte(CP_ACP, 0, text, -1, out, sizeof out, nullptr, nullptr);
    return n > 0 ? std::string(out) : std::string("(unconvertible)");
}

// The calling thread's apartment, found out without changing it.
[[maybe_unused]] const char* Apartment()
{
    HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (hr == RPC_E_CHANGED_MODE)
        return "sta";
    if (SUCCEEDED(hr))
        CoUninitialize();
    return hr == S_FALSE ? "mta" : "none";
}

// Objects are never freed: a second Release then shows in the log instead of crashing.
struct FakeSti {
    IStillImageW iface;
    LONG refs;
};

FakeSti* Self(IStillImageW* iface)
{
    return reinterpret_cast<FakeSti*>(iface);
}

HRESULT STDMETHODCALLTYPE QueryInterface(IStillImageW*, REFIID, LPVOID* out)
{
    Log("query");
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE AddRef(IStillImageW* iface)
{
    LONG refs = InterlockedIncrement(&Self(iface)->refs);
    Log("addref " + std::to_string(refs));
    return refs;
}

ULONG STDMETHODCALLTYPE Release(IStillImageW* iface)
{
    LONG refs = InterlockedDecrement(&Self(iface)->refs);
    Log("release " + std::to_string(refs));
    return refs;
}

HRESULT STDMETHODCALLTYPE RegisterLaunchApplication(IStillImageW*, LPWSTR name, LPWSTR commandLine)
{
    Log("register " + Narrow(name) + "|" + Narrow(commandLine));
    return Failing("register") ? E_ACCESSDENIED : S_OK;
}

HRESULT STDMETHODCALLTYPE UnregisterLaunchApplication(IStillImageW*, LPWSTR name)
{
    Log("unregister " + Narrow(name));
    return S_OK;
}

// Everything the library has no business calling.
template <class R, class... Args>
R STDMETHODCALLTYPE NotExpected(IStillImageW*, Args...)
{
    Log("unexpected call");
    return static_cast<R>(E_NOTIMPL);
}

// Unused by the build without StiCreateInstance.
[[maybe_unused]] const IStillImageWVtbl kVtbl = {
    QueryInterface,
    AddRef,
    Release,
    NotExpected<HRESULT>,   // Initialize
    NotExpected<HRESULT>,   // GetDeviceList
    NotExpected<HRESULT>,   // GetDeviceInfo
    NotExpected<HRESULT>,   // CreateDevice
    NotExpected<HRESULT>,   // GetDeviceValue
    NotExpected<HRESULT>,   // SetDeviceValue
    NotExpected<HRESULT>,   // GetSTILaunchInformation
    RegisterLaunchApplication,
    UnregisterLaunchApplication,
    NotExpected<HRESULT>,   // EnableHwNotifications
    NotExpected<HRESULT>,   // GetHwNotificationState
    NotExpected<HRESULT>,   // RefreshDeviceBus
    NotExpected<HRESULT>,   // LaunchApplicationForDevice
    NotExpected<HRESULT>,   // SetupDeviceParameters
    NotExpected<HRESULT>,   // WriteToErrorLog
};

} // namespace

#ifndef KVB_STI_WITHOUT_CREATE
// "create HINSTANCE VERSION OUTER APARTMENT". When failing it still fills the pointer with
// a live object, so that a caller that releases after a failure shows in the log.
extern "C" __declspec(dllexport) HRESULT WINAPI StiCreateInstance(HINSTANCE instance, DWORD version,
                                                                  IStillImageW** out, LPUNKNOWN outer)
{
    char line[128];
    std::snprintf(line, sizeof line, "create %lx %lu %lx %s",
                  static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(instance)),
                  static_cast<unsigned long>(version),
                  static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(outer)), Apartment());
    Log(line);
    FakeSti* sti = new FakeSti;
    sti->iface.lpVtbl = const_cast<IStillImageWVtbl*>(&kVtbl);
    sti->refs = 1;
    *out = &sti->iface;
    return Failing("create") ? E_FAIL : S_OK;
}
#endif

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(module);
        Log("attach");
    } else if (reason == DLL_PROCESS_DETACH) {
        Log("detach");
    }
    return TRUE;
}
