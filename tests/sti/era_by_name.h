// Whether this copy of a test program runs in the still-image era, told by the Windows
// version its name asks of the prefix (NAME_win98.exe ...), not by the rule the library
// applies: the 9x family from Windows 98 on and the NT family from Windows 2000 on have
// the service; copies without a version run as the prefix's own, recent Windows.
#pragma once
#include "support/files.h"
#include <string>

namespace kt {

inline bool EraByName()
{
    const std::string exe = ExePath();
    for (const char* old : {"_win95.exe", "_nt40.exe"}) {
        const std::string suffix = old;
        if (exe.size() > suffix.size() && exe.compare(exe.size() - suffix.size(), suffix.size(), suffix) == 0)
            return false;
    }
    return true;
}

} // namespace kt
