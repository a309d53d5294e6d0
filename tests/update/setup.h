// SPDX-License-Identifier: MIT
// What one case puts on the machine for the update: programs, shortcuts, registry values,
// database records. All of it is taken away again when the setup ends, and the database
// file is left as it was found.
#pragma once
#include "machine_state.h"
#include "support/dbimage.h"
#include <windows.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kt {

class CaseSetup {
public:
    CaseSetup();
    ~CaseSetup();
    CaseSetup(const CaseSetup&) = delete;
    CaseSetup& operator=(const CaseSetup&) = delete;

    // A small file named `name` in a folder of its own, so that names that differ only
    // in letter case stay apart.
    std::string Program(const std::string& name);
    // A file at `path`, with the folders above it made as needed.
    std::string File(const std::string& path, const std::string& content = "MZ");
    // A shortcut at `relative` below the folder of `csidl`, pointing to `target`.
    std::string Shortcut(int csidl, const std::string& relative, const std::string& target);
    // A folder below the folder of `csidl`, made for this case.
    std::string Folder(int csidl, const std::string& relative);
    void Hide(const std::string& path);
    // A registry value for this case; what it replaced comes back afterwards.
    bool Value(HKEY root, const std::string& key, const std::string& name, const RegValue& value, REGSAM view = 0);
    void Database(const std::vector<kt::RecordImage>& records);

private:
    void MakeFolders(const std::string& path);   // every missing folder of path
    std::string root_;
    int programs_ = 0;
    std::optional<kt::Bytes> database_;   // the file as found, if there was one
    std::vector<std::string> files_, folders_, appNames_;
    std::vector<std::unique_ptr<SavedValue>> values_;
};

} // namespace kt
