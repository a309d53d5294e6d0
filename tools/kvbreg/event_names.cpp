// SPDX-License-Identifier: MIT
#include "event_names.h"
#include "kvbreg32.h"
#include <windows.h>

namespace kvbreg {

std::string EventName(const std::string& event)
{
    static const struct { const char* guid; const char* name; } kEvents[] = {
        {KVBREG32_EVENT_SCAN, "scan"},
        {KVBREG32_EVENT_SCAN_TO_PRINT, "scan to print"},
        {KVBREG32_EVENT_SCAN_TO_FAX, "scan to fax"},
        {KVBREG32_EVENT_SCAN_TO_OCR, "scan to OCR"},
        {KVBREG32_EVENT_SCAN_TO_EMAIL, "scan to e-mail"},
        {KVBREG32_EVENT_SCAN_TO_FILM, "scan to film"},
    };
    for (const auto& e : kEvents)
        if (lstrcmpiA(event.c_str(), e.guid) == 0)
            return e.name;
    return "";
}

} // namespace kvbreg
