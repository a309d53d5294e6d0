// SPDX-License-Identifier: MIT
// A program that presses the button the way a button handler does: one call of
// LaunchApplication or LaunchExe, with what its command line says.
// usage: presser name TEXT | exe TEXT | name-null | exe-null | exe-long N | ex NAME DEVICE EVENT
//        | exw NAME DEVICE EVENT (the wide form, each text taken as UTF-8)
#include "kvbreg32.h"
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::wstring Wide(const char* utf8)
{
    WCHAR text[512];
    if (!MultiByteToWideChar(CP_UTF8, 0, utf8, -1, text, 512))
        return L"";
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    std::string how = argv[1];
    if (how == "name" && argc == 3)
        LaunchApplication(argv[2]);
    else if (how == "exe" && argc == 3)
        LaunchExe(argv[2]);
    else if (how == "name-null")
        LaunchApplication(nullptr);
    else if (how == "exe-null")
        LaunchExe(nullptr);
    else if (how == "exe-long" && argc == 3)
        LaunchExe(std::string(std::strtoul(argv[2], nullptr, 10), 'x').c_str());
    else if (how == "ex" && argc == 5)
        LaunchApplicationEx(argv[2], argv[3], argv[4]);
    else if (how == "exw" && argc == 5)
        LaunchApplicationExW(Wide(argv[2]).c_str(), Wide(argv[3]).c_str(), Wide(argv[4]).c_str());
    else
        return 2;
    return 0;
}
