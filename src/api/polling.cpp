// SPDX-License-Identifier: MIT
// The polling switch and the pending-launch check: read-modify-writes of Preferences.
#include "kvbreg32.h"
#include "launch/messages.h"
#include "regdb/dblock.h"
#include "regdb/fieldtext.h"
#include "regdb/regfile.h"
#include "sti/era.h"

using namespace kvb;

namespace {

// A broadcast must not hang its caller on a top-level window that stopped answering.
constexpr UINT kPollBroadcastTimeoutMs = 2000;
// Gives the legacy manager time to act on the new state before the caller goes on.
constexpr DWORD kPollSettleMs = 1000;

// Keeps each store of the state and its broadcast together, so that two callers cannot
// store in one order and broadcast in the other. Its own lock: a broadcast never runs
// under the database lock.
constexpr char kPollLockName[] = "Global\\kvbwatchPollLock";
constexpr char kPollLockLocalName[] = "kvbwatchPollLock";
// Waited for within the call's bound, as the database lock is: a change that cannot have
// it stores nothing and tells nobody.
class PollLock {
public:
    explicit PollLock(const Deadline& deadline)
        : mutex_{OpenMachineMutex(kPollLockName, kPollLockLocalName)}, hold_(mutex_.h, deadline.LeftMs())
    {
        if (hold_.timedOut())
            OutputDebugStringA("kvbreg32: the polling lock stayed held past the call's bound; nothing is stored\n");
    }
    bool owned() const { return hold_.owned(); }
private:
    // Closed after it is let go: members end in the reverse order.
    struct Mutex {
        HANDLE h;
        ~Mutex()
        {
            if (h)
                CloseHandle(h);
        }
    } mutex_;
    MutexHold hold_;
};

// Stores the state; false when it could not be written.
bool StorePollingState(int state, const Deadline& deadline)
{
    RegDbLock lock(deadline);
    RegDbHandle file(OpenRegDBToWrite(lock));
    if (!file.valid())
        return false;
    Preferences prefs;
    ReadPreferences(file.get(), &prefs);
    prefs.PollingState = static_cast<WORD>(state);
    return WritePreferences(file.get(), &prefs);
}

// Whether the file, read without the lock, names this upper-cased command line as the
// last launched. Only then is there anything to take or store, under the lock and from a
// fresh look.
bool LastLaunchedIs(const char* wanted, const Deadline& deadline)
{
    Preferences prefs;
    LoadPreferences(&prefs, deadline);
    return UpperCasedFieldEquals(prefs.LaunchAppPath, sizeof prefs.LaunchAppPath, wanted);
}

} // namespace

BOOL WINAPI SetPollingState(int state)
{
    if (state > 1)
        state = 1;
    if (state < 0)
        return FALSE;
    {
        const Deadline deadline(kAppCallBoundMs);
        PollLock inOrder(deadline);
        // Nothing stored, nothing told: the manager would poll against a state the
        // file does not hold.
        if (!inOrder.owned() || !StorePollingState(state, deadline))
            return FALSE;
        if (IsStillImageEra())
            return TRUE;
        DWORD_PTR ignored = 0;
        SendMessageTimeoutA(HWND_BROADCAST, ButtonPollMessage(), state, 0,
                            SMTO_ABORTIFHUNG, kPollBroadcastTimeoutMs, &ignored);
    }
    Sleep(kPollSettleMs);
    return TRUE;
}

DWORD __cdecl CheckPollingState(void)
{
    Preferences prefs;
    LoadPreferences(&prefs, Deadline(kReadCallBoundMs));
    return prefs.PollingState;
}

DWORD WINAPI PushLaunchPending(LPCSTR commandLine)
{
    if (!commandLine)
        return 0;
    // The argument, upper-cased in a copy; one longer than the field can match nothing.
    char wanted[kFieldCopySize];
    size_t length = FieldLength(commandLine, sizeof wanted);
    if (length >= sizeof wanted)
        return 0;
    CopyMemory(wanted, commandLine, length + 1);
    AsciiUpper(wanted, sizeof wanted);

    // Looked at without the lock first: at nearly every start of an application another
    // one was launched last, and then the call neither waits nor writes.
    const Deadline deadline(kAppCallBoundMs);
    if (!LastLaunchedIs(wanted, deadline))
        return 0;
    RegDbLock lock(deadline);
    RegDbHandle file(OpenRegDBToWrite(lock));
    if (!file.valid())
        return 0;
    Preferences prefs;
    ReadPreferences(file.get(), &prefs);
    // The block is compared and stored back as one: LaunchAppPath is upper-cased in it for
    // the comparison and written back so, as every program that reads the file after a
    // taken launch has found it (PushLaunchPending.MatchesInAnyLetterCaseOnce). Nothing is
    // lost by it: the library compares it with a to z folded on both sides, and the next
    // launch writes it anew.
    AsciiUpper(prefs.LaunchAppPath, sizeof prefs.LaunchAppPath);
    if (!FieldEquals(prefs.LaunchAppPath, sizeof prefs.LaunchAppPath, wanted))
        return 0;
    DWORD pending = prefs.LaunchPending;
    prefs.LaunchPending = 0;
    // A launch that could not be taken is not reported: every later start of the
    // application would look like a press.
    return WritePreferences(file.get(), &prefs) ? pending : 0;
}
