// SPDX-License-Identifier: MIT
#include "program_trust.h"
#include "listing.h"
#include "program_file.h"
#include "sharing.h"
#include "text_out.h"
#include <aclapi.h>

namespace kvbreg {
namespace {

// What lets a user change what runs: the file's contents, its name, its rights.
constexpr DWORD kFileRights = FILE_WRITE_DATA | FILE_APPEND_DATA | DELETE | WRITE_DAC | WRITE_OWNER;
// In the program's own folder also a new file: a DLL the program loads from there first.
constexpr DWORD kProgramFolderRights = FILE_ADD_FILE | FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER;
// Above it, what replaces the folder below: deleting it, or a rename through new rights.
// Making a folder of one's own (the root's usual right for Authenticated Users) does not.
constexpr DWORD kUpperFolderRights = FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER;

// Whether every user holds one of `rights` on the file or folder; false when its DACL
// cannot be read.
bool EveryUserHolds(const std::string& path, DWORD rights)
{
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                              nullptr, &sd) != ERROR_SUCCESS)
        return false;
    bool holds = (EveryUserRights(dacl) & rights) != 0;
    LocalFree(sd);
    return holds;
}

// The folder that holds `path`, "" at the root ("C:\", "\\server\share\").
std::string FolderOf(const std::string& path)
{
    size_t slash = path.find_last_of("\\/");
    if (slash == std::string::npos)
        return "";
    std::string folder = path.substr(0, slash);
    // "C:" stands for the root as "C:\".
    if (folder.size() == 2 && folder[1] == ':')
        return slash + 1 == path.size() ? "" : folder + "\\";
    return folder;
}

} // namespace

std::string PlantableText(const std::string& programPath)
{
    char full[MAX_PATH];
    DWORD n = GetFullPathNameA(programPath.c_str(), MAX_PATH, full, nullptr);
    if (n == 0 || n >= MAX_PATH)
        return "";
    const std::string path = full;
    const std::string every = "every user (Users, Authenticated Users, Everyone or INTERACTIVE)";
    if (EveryUserHolds(path, kFileRights))
        return "its program " + path + " may be changed by " + every;
    std::string folder = FolderOf(path);
    if (!folder.empty() && EveryUserHolds(folder, kProgramFolderRights))
        return "its program's folder " + folder + " may be written by " + every;
    for (folder = FolderOf(folder); !folder.empty(); folder = FolderOf(folder))
        if (EveryUserHolds(folder, kUpperFolderRights))
            return "the folder " + folder + " on the way to its program " + path + " may be written by " + every;
    return "";
}

void AddTrustProblems(const DbSnapshot& db, std::vector<std::string>& problems)
{
    for (size_t i = 0; i < db.records.size(); ++i) {
        const kvb::RegistryRecord& r = db.records[i];
        ProgramFile program = FindProgramFile(FieldText(r.AppPath, kvb::kAppPathSize));
        if (program.state == ProgramFile::State::Missing)
            continue;
        std::string open = PlantableText(program.path);
        if (!open.empty())
            problems.push_back(RecordLabel(db, i) + open + ": a program planted there runs in the session of whoever presses "
                               "the button, an administrator included");
    }
}

} // namespace kvbreg
