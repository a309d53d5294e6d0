/*
 * Deletes the given value names from one machine-wide registry key. It does nothing when the key
 * cannot be opened, and passes over names that are not there.
 */
#include "stress/still_image_list.h"
#include <windows.h>

namespace stress {
namespace {

constexpr char kStillImageApps[] = "Software\\Microsoft\\Windows\\CurrentVersion\\StillImage\\Registered Applications";

} // namespace

void ForgetStillImageApps(const std::vector<std::string>& names)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kStillImageApps, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return;
    for (const auto& name : names)
        RegDeleteValueA(key, name.c_str());
    RegCloseKey(key);
}

} // namespace stress
