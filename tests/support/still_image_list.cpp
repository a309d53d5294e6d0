// SPDX-License-Identifier: MIT
#include "support/still_image_list.h"
#include <windows.h>
#include <vector>

namespace kt {
namespace {

// Reads and edits the launch list straight in the registry, one value per application name under
// this key. Each function opens and closes the key itself and returns quietly when that fails, so
// a missing key reads as an empty list. LaunchEntry and FilledLaunchEntry touch no registry: the
// first appends the %1 and %2 arguments, the second puts the device and event in their place.
constexpr char kLaunchKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\StillImage\\Registered Applications";

std::vector<std::string> Names(HKEY key)
{
    std::vector<std::string> names;
    for (DWORD i = 0;; ++i) {
        char name[1024];
        DWORD size = sizeof name;
        if (RegEnumValueA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        // On success `size` holds the name's length without its NUL.
        names.emplace_back(name, size);
    }
    return names;
}

} // namespace

LaunchList ReadLaunchList(REGSAM view)
{
    LaunchList list;
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kLaunchKey, 0, KEY_READ | view, &key) != ERROR_SUCCESS)
        return list;
    for (const auto& name : Names(key)) {
        char value[2048] = {};
        // A registry string may be stored without its NUL; the byte held back from the zeroed
        // buffer ends it in any case. A value over 2,047 bytes fails the query and is left out of
        // the list.
        DWORD size = sizeof value - 1;
        DWORD type = 0;
        auto* data = reinterpret_cast<BYTE*>(value);
        if (RegQueryValueExA(key, name.c_str(), nullptr, &type, data, &size) != ERROR_SUCCESS)
            continue;
        list[name] = type == REG_SZ ? std::string(value) : std::string("(not a string)");
    }
    RegCloseKey(key);
    return list;
}

std::optional<std::string> LaunchListEntry(const std::string& name, REGSAM view)
{
    LaunchList list = ReadLaunchList(view);
    auto entry = list.find(name);
    if (entry == list.end())
        return std::nullopt;
    return entry->second;
}

void ClearLaunchList()
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kLaunchKey, 0, KEY_READ | KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return;
    // The names are collected before the first deletion, because deleting during an enumeration by
    // index would shift the values still to come.
    for (const auto& name : Names(key))
        RegDeleteValueA(key, name.c_str());
    RegCloseKey(key);
}

void ForgetLaunchEntries(const std::vector<std::string>& names)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kLaunchKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return;
    for (const auto& name : names)
        RegDeleteValueA(key, name.c_str());
    RegCloseKey(key);
}

void PutLaunchEntry(const std::string& name, const std::string& value)
{
    HKEY key;
    // Creates the key when it is absent, so an entry can be put into a list that does not exist
    // yet.
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kLaunchKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    // The stored size of a REG_SZ value includes the NUL, hence the one added.
    RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
}

std::string FilledLaunchEntry(std::string value)
{
    // Only the first occurrence of each mark is replaced, and a value without marks comes back
    // unchanged.
    for (auto [mark, text] : {std::pair<std::string, std::string>{"%1", kStillImageDevice}, {"%2", kScanButtonEvent}}) {
        size_t at = value.find(mark);
        if (at != std::string::npos)
            value.replace(at, mark.size(), text);
    }
    return value;
}

std::string LaunchEntry(const std::string& commandLine)
{
    return commandLine + " /StiDevice:%1 /StiEvent:%2";
}

} // namespace kt
