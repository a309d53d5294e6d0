// SPDX-License-Identifier: MIT
#include "regdb/reglist.h"
#include "common/trace.h"

namespace kvb {
namespace {

// Test builds only: memory that cannot be had, on demand.
bool MemoryRefused()
{
#ifdef KVB_FAULT_INJECTION
    char value[8];
    return GetEnvironmentVariableA("KVB_FAIL_REGISTRY_LIST", value, sizeof value) > 0;
#else
    return false;
#endif
}

HGLOBAL AllocateZeroed(DWORD size)
{
    return MemoryRefused() ? nullptr : GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
}

constexpr DWORD kWindowBytes = kRecordsOffset + kScanWindowRecords * kRecordSize;

// The window kept for the process while no call uses it; null while one does, or before
// the first.
void* volatile g_keptWindow;

} // namespace

RegistryList::RegistryList(DWORD records)
    : memory_(nullptr), bytes_(nullptr)
{
    // No wrap at the largest list, 65535 records plus one: 160 records fit in 64000 bytes, so a
    // record is at most 400 and the product at most 26214400.
    DWORD size = records * kRecordSize;
    if (size == 0)
        return;
    memory_ = AllocateZeroed(size);
    if (memory_)
        bytes_ = static_cast<BYTE*>(GlobalLock(memory_));
    if (!bytes_)
        TraceError("kvbreg32: memory for the records cannot be had (error %lu)\n", GetLastError());
}

RegistryList::~RegistryList()
{
    if (bytes_)
        GlobalUnlock(memory_);
    // Tested apart from bytes_: when GlobalLock fails, the block exists without a pointer and must
    // still be freed.
    if (memory_)
        GlobalFree(memory_);
}

RecordWindow::RecordWindow()
    : block_(nullptr), head_{nullptr, kWindowBytes}
{
    if (MemoryRefused()) {
        TraceError("kvbreg32: memory for the records cannot be had (error %lu)\n", ERROR_NOT_ENOUGH_MEMORY);
        return;
    }
    void* block = InterlockedExchangePointer(&g_keptWindow, nullptr);
    if (!block)
        block = HeapAlloc(GetProcessHeap(), 0, kWindowBytes);
    if (!block)
        TraceError("kvbreg32: memory for the records cannot be had (error %lu)\n", ERROR_NOT_ENOUGH_MEMORY);
    block_ = static_cast<BYTE*>(block);
    head_.bytes = block_;
}

RecordWindow::~RecordWindow()
{
    // Kept for the next call, unless another thread's window was kept meanwhile.
    if (block_ && InterlockedCompareExchangePointer(&g_keptWindow, block_, nullptr) != nullptr)
        HeapFree(GetProcessHeap(), 0, block_);
}

void FreeKeptWindow()
{
    void* block = InterlockedExchangePointer(&g_keptWindow, nullptr);
    if (block)
        HeapFree(GetProcessHeap(), 0, block);
}

} // namespace kvb
