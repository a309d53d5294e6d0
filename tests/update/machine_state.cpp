// SPDX-License-Identifier: MIT
#include "machine_state.h"
#include <vector>

namespace kt {
namespace {

// Any failure to open counts as absent, whether the key is missing or access to it is refused.
bool KeyExists(HKEY root, const std::string& key, REGSAM view)
{
    HKEY h;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ | view, &h) != ERROR_SUCCESS)
        return false;
    RegCloseKey(h);
    return true;
}

} // namespace

// Asks twice: the first query has no buffer and yields only type and size, the second fetches the
// bytes. A missing key, a missing value or a failed second query all give nullopt, while a value
// that is there but empty gives a RegValue with empty data.
std::optional<RegValue> ReadValue(HKEY root, const std::string& key, const std::string& name, REGSAM view)
{
    HKEY h;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_QUERY_VALUE | view, &h) != ERROR_SUCCESS)
        return std::nullopt;
    RegValue value;
    DWORD size = 0;
    std::optional<RegValue> result;
    if (RegQueryValueExA(h, name.c_str(), nullptr, &value.type, nullptr, &size) == ERROR_SUCCESS) {
        // The spare byte keeps the buffer from being empty for a value of size 0. The second query
        // is still told the true size.
        std::vector<char> data(size + 1, '\0');
        if (RegQueryValueExA(h, name.c_str(), nullptr, &value.type, reinterpret_cast<BYTE*>(data.data()), &size) ==
            ERROR_SUCCESS) {
            value.data.assign(data.data(), size);
            // Text values keep their NUL in the registry; the string does not.
            while (!value.data.empty() && value.data.back() == '\0' &&
                   (value.type == REG_SZ || value.type == REG_EXPAND_SZ))
                value.data.pop_back();
            result = value;
        }
    }
    RegCloseKey(h);
    return result;
}

bool WriteValue(HKEY root, const std::string& key, const std::string& name, const RegValue& value, REGSAM view)
{
    HKEY h;
    if (RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE | view, nullptr, &h, nullptr) != ERROR_SUCCESS)
        return false;
    // The registry counts the closing NUL of a text value in its size: "abc" is stored as 4 bytes,
    // and ReadValue gives back 3 characters. Other types are written byte for byte.
    std::string data = value.data;
    if (value.type == REG_SZ || value.type == REG_EXPAND_SZ)
        data += '\0';
    bool ok = RegSetValueExA(h, name.c_str(), 0, value.type, reinterpret_cast<const BYTE*>(data.data()),
                             static_cast<DWORD>(data.size())) == ERROR_SUCCESS;
    RegCloseKey(h);
    return ok;
}

void DeleteValue(HKEY root, const std::string& key, const std::string& name, REGSAM view)
{
    HKEY h;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_SET_VALUE | view, &h) != ERROR_SUCCESS)
        return;
    RegDeleteValueA(h, name.c_str());
    RegCloseKey(h);
}

// The members are initialised in the order the class declares them, so keyExisted_ and before_
// must stay last: they read the registry through root_, key_, name_ and view_. They use the
// members because the parameters key and name have been moved from by then.
SavedValue::SavedValue(HKEY root, std::string key, std::string name, REGSAM view)
    : root_(root), key_(std::move(key)), name_(std::move(name)), view_(view), keyExisted_(KeyExists(root_, key_, view_)),
      before_(ReadValue(root_, key_, name_, view_))
{
}

SavedValue::~SavedValue()
{
    if (before_)
        WriteValue(root_, key_, name_, *before_, view_);
    else
        DeleteValue(root_, key_, name_, view_);
    // Comes after the value is dealt with. RegDeleteKeyExA refuses a key that has subkeys, so one
    // that gained some in the meantime stays.
    if (!keyExisted_)
        RegDeleteKeyExA(root_, key_.c_str(), view_, 0);
}

bool SavedValue::Set(const RegValue& value)
{
    return WriteValue(root_, key_, name_, value, view_);
}

void SavedValue::Remove()
{
    DeleteValue(root_, key_, name_, view_);
}

} // namespace kt
