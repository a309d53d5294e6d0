// SPDX-License-Identifier: MIT
#include "regdb/reglist.h"
#include "common/trace.h"

namespace kvb {
namespace {

HGLOBAL AllocateZeroed(DWORD size)
{
#ifdef KVB_FAULT_INJECTION
    // Test builds only: memory that cannot be had, on demand.
    char value[8];
    // A value too long for the buffer returns the size it needs, so any non-empty value counts.
    if (GetEnvironmentVariableA("KVB_FAIL_REGISTRY_LIST", value, sizeof value) > 0)
        return nullptr;
#endif
    return GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
}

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

} // namespace kvb
