// SPDX-License-Identifier: MIT
// The wide-character form of the press with its device and event.
#include "kvbreg32.h"
#include "common/ansi_text.h"
#include "presslog/layout.h"

using namespace kvb;

BOOL WINAPI LaunchApplicationExW(LPCWSTR appName, LPCWSTR device, LPCWSTR event)
{
    // A name that does not fit matches nothing, as one of 260 characters or more; the
    // device and the event are cut to their fields by the dispatch, as the ANSI form's.
    char name[MAX_PATH];
    char deviceText[4 * kLogDeviceSize];
    char eventText[4 * kLogEventSize];
    // A name the code page cannot hold exactly would match another application, or none:
    // it matches nothing. The press still goes on without a device or an event that does
    // not convert: its button is then not known, which the application handles.
    bool named = WideToAnsiField(appName, name, sizeof name);
    WideToAnsiField(device, deviceText, sizeof deviceText);
    WideToAnsiField(event, eventText, sizeof eventText);
    return LaunchApplicationEx(named ? name : nullptr, deviceText, eventText);
}
