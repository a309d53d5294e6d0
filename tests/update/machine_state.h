// SPDX-License-Identifier: MIT
// Registry state the update reads or changes.
#pragma once
#include <windows.h>
#include <optional>
#include <string>

namespace kt {

constexpr char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr char kShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr char kUserShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

struct RegValue {
    DWORD type = REG_SZ;
    std::string data;
};

// view: 0 for the program's own registry view, KEY_WOW64_32KEY or KEY_WOW64_64KEY for
// one of the two views of 64-bit Windows (32-bit Windows has one and ignores them).
std::optional<RegValue> ReadValue(HKEY root, const std::string& key, const std::string& name, REGSAM view = 0);
bool WriteValue(HKEY root, const std::string& key, const std::string& name, const RegValue& value,
                REGSAM view = 0);
void DeleteValue(HKEY root, const std::string& key, const std::string& name, REGSAM view = 0);

// A value set for a while: the one it replaced comes back when this ends, and a key
// that had to be made for it goes again.
class SavedValue {
public:
    SavedValue(HKEY root, std::string key, std::string name, REGSAM view = 0);
    ~SavedValue();
    SavedValue(const SavedValue&) = delete;
    SavedValue& operator=(const SavedValue&) = delete;
    bool Set(const RegValue& value);
    void Remove();
private:
    HKEY root_;
    std::string key_, name_;
    REGSAM view_;
    bool keyExisted_;
    std::optional<RegValue> before_;
};

} // namespace kt
