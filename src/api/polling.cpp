// The polling switch and the pending-launch check: read-modify-writes of Preferences.
#include "kvbreg32.h"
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

} // namespace

BOOL WINAPI SetPollingState(int state)
{
    if (state > 1)
        state = 1;
    if (state < 0)
        return FALSE;
    {
        RegDbLock lock;
        RegDbHandle file(OpenRegDB(RegDbAccess::ReadWrite));
        if (file.valid()) {
            Preferences prefs;
            ReadPreferences(file.get(), &prefs);
            prefs.PollingState = static_cast<WORD>(state);
            WritePreferences(file.get(), &prefs);
        }
    }
    if (IsStillImageEra())
        return TRUE;
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(HWND_BROADCAST, RegisterWindowMessageA(KVBREG32_MSG_BUTTON_POLL), state, 0,
                        SMTO_ABORTIFHUNG, kPollBroadcastTimeoutMs, &ignored);
    Sleep(kPollSettleMs);
    return TRUE;
}

DWORD __cdecl CheckPollingState(void)
{
    Preferences prefs;
    LoadPreferences(&prefs);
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

    RegDbLock lock;
    RegDbHandle file(OpenRegDB(RegDbAccess::ReadWrite));
    if (!file.valid())
        return 0;
    Preferences prefs;
    ReadPreferences(file.get(), &prefs);
    AsciiUpper(prefs.LaunchAppPath, sizeof prefs.LaunchAppPath);
    if (!FieldEquals(prefs.LaunchAppPath, sizeof prefs.LaunchAppPath, wanted))
        return 0;
    DWORD pending = prefs.LaunchPending;
    prefs.LaunchPending = 0;
    WritePreferences(file.get(), &prefs);
    return pending;
}
