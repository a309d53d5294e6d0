// SPDX-License-Identifier: MIT
#include "common/system_calls.h"

namespace kvb {
namespace {

OptionalCalls g_calls;
volatile LONG g_state;   // 0 not looked up, 1 being looked up, 2 looked up

template <typename Fn>
void Resolve(HMODULE module, const char* name, Fn& fn)
{
    fn = module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

void LookUp(OptionalCalls& calls)
{
    HMODULE kernel32 = GetModuleHandleA("kernel32.dll");
    HMODULE advapi32 = GetModuleHandleA("advapi32.dll");
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    Resolve(kernel32, "GetFileInformationByHandleEx", calls.getFileInformationByHandleEx);
    Resolve(kernel32, "SetFileInformationByHandle", calls.setFileInformationByHandle);
    Resolve(kernel32, "GetFinalPathNameByHandleW", calls.getFinalPathNameByHandleW);
    Resolve(advapi32, "GetKernelObjectSecurity", calls.getKernelObjectSecurity);
    Resolve(advapi32, "SetKernelObjectSecurity", calls.setKernelObjectSecurity);
    Resolve(ntdll, "NtQueryInformationFile", calls.ntQueryInformationFile);
    Resolve(kernel32, "SignalObjectAndWait", calls.signalObjectAndWait);
}

} // namespace

const OptionalCalls& Optional()
{
    if (g_state == 2)
        return g_calls;
    // The first thread fills the table; one that comes meanwhile waits the few lookups out.
    if (InterlockedCompareExchange(&g_state, 1, 0) == 0) {
        LookUp(g_calls);
        InterlockedExchange(&g_state, 2);
    }
    while (g_state != 2)
        Sleep(0);
    return g_calls;
}

} // namespace kvb
