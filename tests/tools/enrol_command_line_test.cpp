// SPDX-License-Identifier: MIT
// The application's name in the command lines that the still-image service starts the
// hand-over program with.
#include "enrol_command_line.h"
#include <gtest/gtest.h>

namespace {

// Checks how ApplicationNameFrom cuts an application's name out of a command line: from the blank
// after the program to the "#" that ends the name. One table holds lines that yield a name, the
// other lines that must yield none and leave the output alone. The tail here holds no "#", but it
// does hold a backslash, so the last backslash of a line need not belong to the program's path.
constexpr char kAppended[] = " /StiDevice:{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\0000 /StiEvent:"
                             "{A6C5A715-8C6E-11D2-977A-0000F87A926F}";

TEST(EnrolCommandLine, TheNameEndsAtTheNumberSignTheServicesArgumentsFollow)
{
    const std::string tail = kAppended;
    // The "#" that ends a name is followed by the end of the line, by blanks alone, or by a blank
    // and a service argument in any letter case. In "Photo#2 Tool#" the first "#" is followed by
    // "2" and so stays in the name. Just one blank is taken off in front, which is why " Indented"
    // keeps its second.
    struct Case { std::string line; const char* name; } cases[] = {
        {"C:\\Apps\\Scan\\kvbenrol.exe Scan Desk#" + tail, "Scan Desk"},
        {"C:\\Apps\\Scan\\kvbenrol.exe Scan Desk#", "Scan Desk"},
        {"C:\\Program Files\\Scan\\kvbenrol.exe Scan Desk#" + tail, "Scan Desk"},
        {"\"C:\\Program Files\\Scan\\kvbenrol.exe\" Scan Desk#" + tail, "Scan Desk"},
        {"C:\\APPS\\KVBENROL.EXE Scan Desk#" + tail, "Scan Desk"},
        {"\\kvbenrol.exe Scan Desk#" + tail, "Scan Desk"},
        {"kvbenrol.exe Scan Desk#", "Scan Desk"},
        {"C:\\Apps\\kvbenrol.exe Photo#2 Tool#" + tail, "Photo#2 Tool"},
        {"C:\\Apps\\kvbenrol.exe  Indented#", " Indented"},
        {"C:\\A#1\\kvbenrol.exe Scan Desk#" + tail, "Scan Desk"},
        {"C:\\kvbenrol.exe.d\\kvbenrol.exe Scan Desk#", "Scan Desk"},
        // The registered form when the last backslash stood in an argument.
        {"C:\\Apps\\scan.exe /in C:\\kvbenrol.exe Scan Desk#" + tail, "Scan Desk"},
        // Renamed: the program's path ends at its first blank.
        {"C:\\Apps\\enrol2.exe Scan Desk#", "Scan Desk"},
        // The service's arguments hold "#" of their own: a device path, an event.
        {"C:\\Apps\\kvbenrol.exe Scan Desk# /StiDevice:\\\\?\\usb#vid_04a9&pid_2206#5&2b1c0d8&0&2#"
         "{6bdd1fc6-810f-11d0-bec7-08002be2092f} /StiEvent:{A6C5A715-8C6E-11D2-977A-0000F87A926F}",
         "Scan Desk"},
        {"C:\\Apps\\kvbenrol.exe Scan Desk# /StiDevice:{6BDD}\\0000 /StiEvent:#1", "Scan Desk"},
        {"C:\\Apps\\kvbenrol.exe Photo#2 Tool# /stidevice:usb#1 /STIEVENT:#2", "Photo#2 Tool"},
        {"C:\\Apps\\kvbenrol.exe Scan Desk#\t/StiDevice:usb#1", "Scan Desk"},
        {"C:\\Apps\\kvbenrol.exe Scan Desk#x# /StiEvent:#1", "Scan Desk#x"},
        {"C:\\Apps\\kvbenrol.exe Scan Desk#  ", "Scan Desk"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The placeholder shows up in the comparison if the call reports success without setting a
        // name.
        std::string name = "?";
        ASSERT_TRUE(kvbenrol::ApplicationNameFrom(c.line, "kvbenrol.exe", name));
        EXPECT_EQ(name, c.name);
    }
}

// A refusal has to return false and also leave the caller's string as it was.
TEST(EnrolCommandLine, NoNameNoPress)
{
    // A "#" in the folder's name comes before the program and does not count. With nothing between
    // the program and the "#" the name is empty, and a later "#" in the service's arguments must
    // not be taken in its place.
    const char* lines[] = {"", "C:\\Apps\\kvbenrol.exe", "C:\\Apps\\kvbenrol.exe Scan Desk",
                           "C:\\Apps\\kvbenrol.exe #", "C:\\A#\\kvbenrol.exe", "\"C:\\A#\\kvbenrol.exe\" x",
                           // No "#" that the service's arguments follow.
                           "C:\\Apps\\kvbenrol.exe Scan Desk#x", "C:\\Apps\\kvbenrol.exe Scan#/StiEvent:{A6C5}",
                           "C:\\Apps\\kvbenrol.exe # /StiDevice:usb#1 /StiEvent:#1"};
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        std::string name = "untouched";
        EXPECT_FALSE(kvbenrol::ApplicationNameFrom(line, "kvbenrol.exe", name));
        EXPECT_EQ(name, "untouched");
    }
}

} // namespace
