// SPDX-License-Identifier: MIT
#include "stress/sync.h"

namespace kt {
namespace {

// The semaphore's maximum: a report that would take its count past this fails, and ReadyAndWait
// then returns false.
constexpr LONG kMostChildren = 64;

std::string ReadyName(const std::string& name) { return name + "_ready"; }
std::string GoName(const std::string& name) { return name + "_go"; }

} // namespace

std::string UniqueName(const std::string& tag)
{
    // Tells apart names made in one process with the same tag; the process id tells apart
    // processes.
    static LONG counter;
    return "kvbt_stress_" + tag + "_" + std::to_string(GetCurrentProcessId()) + "_" +
           std::to_string(InterlockedIncrement(&counter));
}

NamedEvent::NamedEvent(const std::string& name) : h_(CreateEventA(nullptr, TRUE, FALSE, name.c_str())) {}

NamedEvent::~NamedEvent()
{
    if (h_)
        CloseHandle(h_);
}

void NamedEvent::Set() { SetEvent(h_); }
void NamedEvent::Reset() { ResetEvent(h_); }
bool NamedEvent::Wait(DWORD timeoutMs) { return h_ && WaitForSingleObject(h_, timeoutMs) == WAIT_OBJECT_0; }
// A zero time-out only looks: the event is manual-reset, so it stays signalled.
bool NamedEvent::IsSet() { return Wait(0); }

StartingLine::StartingLine(const std::string& name)
    : name_(name),
      ready_(CreateSemaphoreA(nullptr, 0, kMostChildren, ReadyName(name).c_str())),
      go_(CreateEventA(nullptr, TRUE, FALSE, GoName(name).c_str()))
{
}

StartingLine::~StartingLine()
{
    if (ready_)
        CloseHandle(ready_);
    if (go_)
        CloseHandle(go_);
}

bool StartingLine::ReleaseWhenReady(int children, DWORD timeoutMs)
{
    if (!ready_ || !go_)
        return false;
    DWORD start = GetTickCount();
    for (int i = 0; i < children; ++i) {
        // All children share one time-out: with 60000 ms given and 45000 spent, the next wait gets
        // 15000. The unsigned difference stays right when the tick count wraps. On a time-out the
        // go event is left unset.
        DWORD spent = GetTickCount() - start;
        if (spent >= timeoutMs || WaitForSingleObject(ready_, timeoutMs - spent) != WAIT_OBJECT_0)
            return false;
    }
    SetEvent(go_);
    return true;
}

bool StartingLine::ReadyAndWait(const std::string& name, DWORD timeoutMs)
{
    // Opened, not created, so the StartingLine must exist before its children get here; otherwise
    // this returns false at once. Both handles are held before reporting ready, so the release
    // cannot be missed.
    HANDLE ready = OpenSemaphoreA(SEMAPHORE_MODIFY_STATE, FALSE, ReadyName(name).c_str());
    HANDLE go = OpenEventA(SYNCHRONIZE, FALSE, GoName(name).c_str());
    bool released = ready && go && ReleaseSemaphore(ready, 1, nullptr) &&
                    WaitForSingleObject(go, timeoutMs) == WAIT_OBJECT_0;
    if (ready)
        CloseHandle(ready);
    if (go)
        CloseHandle(go);
    return released;
}

void SpinUs(double us)
{
    double until = NowUs() + us;
    while (NowUs() < until) {
    }
}

} // namespace kt
