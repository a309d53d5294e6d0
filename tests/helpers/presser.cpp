// SPDX-License-Identifier: MIT
// A program that presses the button the way a button handler does: one call of
// LaunchApplication or LaunchExe, with what its command line says.
// usage: presser name TEXT | exe TEXT | name-null | exe-null | exe-long N
#include "kvbreg32.h"
#include <cstdlib>
#include <cstring>
#include <string>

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
    else
        return 2;
    return 0;
}
