// SPDX-License-Identifier: MIT
#include "setup.h"
#include "shortcuts.h"
#include "support/files.h"
#include "support/still_image_list.h"

namespace kt {

// The database is read only when the file exists, so an empty database_ means there was none and
// the destructor removes the file instead of writing one back.
CaseSetup::CaseSetup() : root_(kt::TempPath("update"))
{
    if (kt::FileExists(kt::RegDbPath()))
        database_ = kt::ReadDb();
    // TempPath names a file; this case's programs go in a folder of that name.
    root_.resize(root_.size() - 4);
    // The closing backslash matters: MakeFolders makes only what stands before a backslash and
    // takes the rest for a file name.
    MakeFolders(root_ + "\\");
}

CaseSetup::~CaseSetup()
{
    values_.clear();
    // Files go before folders, and folders from the last made to the first, because
    // RemoveDirectoryA takes only empty ones. Files that the update has deleted already are no
    // error here.
    for (auto it = files_.rbegin(); it != files_.rend(); ++it)
        kt::DeleteIfPresent(*it);
    for (auto it = folders_.rbegin(); it != folders_.rend(); ++it) {
        SetFileAttributesA(it->c_str(), FILE_ATTRIBUTE_NORMAL);
        RemoveDirectoryA(it->c_str());
    }
    ForgetLaunchEntries(appNames_);
    if (database_)
        kt::WriteDb(*database_);
    else
        kt::RemoveDb();
}

void CaseSetup::MakeFolders(const std::string& path)
{
    // The search starts past the drive's "C:\". For "C:\a\b\x.exe" it tries C:\a and then C:\a\b.
    // CreateDirectoryA fails for a folder that exists, so folders_ gets only those made here and
    // the machine's own Start menu folders are not removed later.
    for (size_t slash = path.find('\\', 3); slash != std::string::npos; slash = path.find('\\', slash + 1)) {
        std::string folder = path.substr(0, slash);
        if (CreateDirectoryA(folder.c_str(), nullptr))
            folders_.push_back(folder);
    }
}

std::string CaseSetup::Program(const std::string& name)
{
    // The number rises with each call: two calls for kvbwatch.exe give 1\kvbwatch.exe and
    // 2\kvbwatch.exe below root_.
    return File(root_ + "\\" + std::to_string(++programs_) + "\\" + name);
}

std::string CaseSetup::File(const std::string& path, const std::string& content)
{
    MakeFolders(path);
    files_.push_back(path);
    kt::WriteFileBytes(path, kt::Bytes(content.begin(), content.end()));
    return path;
}

std::string CaseSetup::Shortcut(int csidl, const std::string& relative, const std::string& target)
{
    std::string path = ShellFolder(csidl) + "\\" + relative;
    MakeFolders(path);
    // Noted before the shortcut is made, so whatever a failed attempt leaves behind is deleted
    // too.
    files_.push_back(path);
    return MakeShortcut(path, target) ? path : "";
}

std::string CaseSetup::Folder(int csidl, const std::string& relative)
{
    std::string path = ShellFolder(csidl) + "\\" + relative;
    MakeFolders(path + "\\");
    return path;
}

void CaseSetup::Hide(const std::string& path)
{
    // Adds to the attributes the path already has. A failure is not reported, so a caller that
    // depends on it reads the attributes back.
    SetFileAttributesA(path.c_str(), GetFileAttributesA(path.c_str()) | FILE_ATTRIBUTE_HIDDEN);
}

bool CaseSetup::Value(HKEY root, const std::string& key, const std::string& name, const RegValue& value,
                      REGSAM view)
{
    // The SavedValue reads the old content while it is built, so it has to exist before Set writes
    // the new one.
    values_.push_back(std::make_unique<SavedValue>(root, key, name, view));
    return values_.back()->Set(value);
}

void CaseSetup::Database(const std::vector<kt::RecordImage>& records)
{
    for (const auto& r : records) {
        // The name is taken from the record's own bytes, at most 128 of them, so it is the name as
        // the file holds it. Its launch entry is dropped now, lest one from an earlier run pass
        // for the update's work, and again in the destructor.
        std::string name = kt::Text(kt::RecordBytes(r), kt::kRecName, 128);
        ForgetLaunchEntries({name});
        appNames_.push_back(name);
    }
    kt::WriteDb(kt::MakeDb(kt::PrefsImage{}, records));
}

} // namespace kt
