// SPDX-License-Identifier: MIT
// The device and event that the still-image service appends to the command line it
// starts the hand-over program with.
#include "still_image_args.h"
#include <gtest/gtest.h>

TEST(StillImageArgs, TheDeviceAndEventFollowTheNumberSignThatEndsTheName)
{
    struct Case { const char* line; const char* device; const char* event; } cases[] = {
        {"C:\\A\\kvbenrol.exe Scan Desk# /StiDevice:{6BDD}\\0000 /StiEvent:{A6C5}", "{6BDD}\\0000", "{A6C5}"},
        {"C:\\A\\kvbenrol.exe Scan Desk# /stievent:{A6C5} /STIDEVICE:{6BDD}\\0001", "{6BDD}\\0001", "{A6C5}"},
        {"C:\\A\\kvbenrol.exe Scan Desk# /StiDevice:\"dev 1\" /StiEvent:{A6C5}", "dev 1", "{A6C5}"},
        {"C:\\A\\kvbenrol.exe Scan Desk#", "", ""},
        {"C:\\A\\kvbenrol.exe /StiDevice:x Scan#", "", ""},
        {"C:\\A\\kvbenrol.exe Photo#2 /StiDevice:n Tool# /StiEvent:{E}", "", "{E}"},
        {"C:\\A\\kvbenrol.exe Scan Desk# x/StiDevice:y", "", ""},
        {"no number sign /StiDevice:x", "", ""},
        // "#" in the service's own arguments: a device path, an event.
        {"C:\\A\\kvbenrol.exe Scan Desk# /StiDevice:\\\\?\\usb#vid_04a9&pid_2206#5&2b1c#{6bdd} /StiEvent:{A6C5}",
         "\\\\?\\usb#vid_04a9&pid_2206#5&2b1c#{6bdd}", "{A6C5}"},
        {"C:\\A\\kvbenrol.exe Scan Desk# /StiDevice:{6BDD}\\0000 /StiEvent:#1", "{6BDD}\\0000", "#1"},
        {"C:\\A\\kvbenrol.exe Photo#2 Tool#\t/stidevice:usb#1 /STIEVENT:#2", "usb#1", "#2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        kvbenrol::StillImageArgs args = kvbenrol::StillImageArgsFrom(c.line);
        EXPECT_EQ(args.device, c.device);
        EXPECT_EQ(args.event, c.event);
    }
}
