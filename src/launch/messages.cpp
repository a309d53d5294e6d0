// SPDX-License-Identifier: MIT
#include "launch/messages.h"
#include "kvbreg32.h"

namespace kvb {
namespace {

// Two threads that ask at once both store the same number.
UINT Registered(volatile LONG& slot, const char* name)
{
    UINT message = static_cast<UINT>(InterlockedCompareExchange(&slot, 0, 0));
    if (!message) {
        message = RegisterWindowMessageA(name);
        InterlockedExchange(&slot, static_cast<LONG>(message));
    }
    return message;
}

volatile LONG g_scannerButton;
volatile LONG g_newRegistry;
volatile LONG g_buttonPoll;

} // namespace

UINT ScannerButtonMessage() { return Registered(g_scannerButton, KVBREG32_MSG_SCANNER_BUTTON); }
UINT NewRegistryMessage() { return Registered(g_newRegistry, KVBREG32_MSG_NEW_REGISTRY); }
UINT ButtonPollMessage() { return Registered(g_buttonPoll, KVBREG32_MSG_BUTTON_POLL); }

} // namespace kvb
