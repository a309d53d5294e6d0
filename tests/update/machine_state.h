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

std::optional<RegValue> ReadValue(HKEY root, const std::string& key, const std::string& name);
bool WriteValue(HKEY root, const std::string& key, const std::string& name, const RegValue& value);
void DeleteValue(HKEY root, const std::string& key, const std::string& name);

// A value set for a while: the one it replaced comes back when this ends, and a key
// that had to be made for it goes again.
class SavedValue {
public:
    SavedValue(HKEY root, std::string key, std::string name);
    ~SavedValue();
    SavedValue(const SavedValue&) = delete;
    SavedValue& operator=(const SavedValue&) = delete;
    bool Set(const RegValue& value);
    void Remove();
private:
    HKEY root_;
    std::string key_, name_;
    bool keyExisted_;
    std::optional<RegValue> before_;
};

} // namespace kt
