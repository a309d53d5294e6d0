// SPDX-License-Identifier: MIT
#include "legacy_install.h"
#include "shortcuts.h"
#include "support/files.h"
#include <shlobj.h>

namespace kt {
namespace {

struct Link {
    int csidl;
    const char* path;      // below the folder of csidl
    const char* target;    // file name of the program it points to
    bool hidden;           // the shortcut itself hidden
};

// What the update finds and must take away, with the program each points to.
const Link kManagerLinks[] = {
    {CSIDL_STARTUP, "kvbt Button Manager.lnk", "kvbwatch.exe", false},
    {CSIDL_COMMON_STARTMENU, "Programs\\kvbt Group\\Sub\\Button Manager.lnk", "KVBWATCH.EXE", false},
    {CSIDL_STARTMENU, "Programs\\kvbt Group\\Manager.lnk", "KvbWatch.Exe", false},
};

// Shortcuts that are not the manager's, or that the sweep does not visit.
const Link kOtherLinks[] = {
    {CSIDL_STARTMENU, "Programs\\kvbt Group\\Old Manager.lnk", "kvbwatch.exe.bak", false},
    {CSIDL_COMMON_STARTMENU, "Programs\\kvbt Group\\Manager 2.lnk", "kvbwatch2.exe", false},
    {CSIDL_COMMON_STARTMENU, "Programs\\kvbt Group\\Sub\\kvbwatch.lnk", "scan.exe", false},
    {CSIDL_STARTUP, "kvbt Hidden Manager.lnk", "kvbwatch.exe", true},
    {CSIDL_COMMON_STARTMENU, "Programs\\kvbt Hidden Group\\Manager.lnk", "kvbwatch.exe", false},
};
constexpr char kHiddenFolder[] = "Programs\\kvbt Hidden Group";

bool PointsTo(const std::string& link, const std::string& target)
{
    return lstrcmpiA(ShortcutTarget(link).c_str(), target.c_str()) == 0;
}

} // namespace

LegacyInstall InstallLegacyManager(CaseSetup& setup)
{
    LegacyInstall install;
    auto add = [&](const Link& l, std::vector<std::string>& into) {
        std::string program = setup.Program(l.target);
        std::string link = setup.Shortcut(l.csidl, l.path, program);
        if (link.empty() || !PointsTo(link, program))
            install.faults.push_back(std::string("no shortcut ") + l.path);
        if (l.hidden) {
            setup.Hide(link);
            if (!(GetFileAttributesA(link.c_str()) & FILE_ATTRIBUTE_HIDDEN))
                install.faults.push_back(std::string("not hidden ") + l.path);
        }
        into.push_back(link);
        into.push_back(program);
    };
    for (const auto& l : kManagerLinks)
        add(l, install.removed);
    for (const auto& l : kOtherLinks)
        add(l, install.kept);
    std::string hiddenFolder = setup.Folder(CSIDL_COMMON_STARTMENU, kHiddenFolder);
    setup.Hide(hiddenFolder);
    if (!(GetFileAttributesA(hiddenFolder.c_str()) & FILE_ATTRIBUTE_HIDDEN))
        install.faults.push_back("hidden folder not hidden");

    // Files in a Start menu that are not shortcuts, one of them named like the manager.
    install.kept.push_back(setup.File(ShellFolder(CSIDL_STARTUP) + "\\kvbwatch.exe"));
    install.kept.push_back(setup.File(ShellFolder(CSIDL_STARTMENU) + "\\Programs\\kvbt Group\\notes.lnk",
                                      "not a shortcut"));

    // The manager was a 32-bit program: its installer wrote the registry's 32-bit view.
    if (!setup.Value(HKEY_LOCAL_MACHINE, kRunKey, "kvbwatch", {REG_SZ, install.removed[1]}, KEY_WOW64_32KEY))
        install.faults.push_back("no Run value");
#ifdef _WIN64
    // A value of that name in the 64-bit view goes as well.
    if (!setup.Value(HKEY_LOCAL_MACHINE, kRunKey, "kvbwatch", {REG_SZ, install.removed[1]}, KEY_WOW64_64KEY))
        install.faults.push_back("no 64-bit Run value");
#endif
    for (const auto& v : OtherRunValues())
        if (!setup.Value(v.root, kRunKey, v.name, {REG_SZ, v.data}, v.view))
            install.faults.push_back("no Run value " + v.name);
    return install;
}

std::vector<RunValue> OtherRunValues()
{
    return {
        {HKEY_CURRENT_USER, "kvbwatch", "C:\\Apps\\kvbwatch.exe /user"},
        {HKEY_LOCAL_MACHINE, "kvbt neighbour", "C:\\Apps\\neighbour.exe"},
        {HKEY_LOCAL_MACHINE, "kvbt neighbour 32", "C:\\Apps\\neighbour32.exe", KEY_WOW64_32KEY},
    };
}

} // namespace kt
