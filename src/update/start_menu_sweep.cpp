// SPDX-License-Identifier: MIT
#include "update/start_menu_sweep.h"
#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>

namespace kvb {
namespace {

constexpr char kManagerFile[] = "kvbwatch.exe";

// An ID list comes from the shell's allocator, so it is given back through the shell's IMalloc.
// Null is accepted and ignored.
void FreeIdList(LPITEMIDLIST pidl)
{
    IMalloc* malloc = nullptr;
    if (pidl && SUCCEEDED(SHGetMalloc(&malloc)) && malloc) {
        malloc->Free(pidl);
        malloc->Release();
    }
}

// A display name as a new wide string (free with CoTaskMemFree), or null. A string the
// shell allocated is freed here.
WCHAR* ConvertStrRet(LPCITEMIDLIST pidl, STRRET& name)
{
    const char* ansi = nullptr;
    switch (name.uType) {
    case STRRET_WSTR: {
        if (!name.pOleStr)
            return nullptr;
        // The count includes the NUL, so the copy is terminated even when the name is empty.
        int length = lstrlenW(name.pOleStr) + 1;
        WCHAR* copy = static_cast<WCHAR*>(CoTaskMemAlloc(length * sizeof(WCHAR)));
        if (copy)
            CopyMemory(copy, name.pOleStr, length * sizeof(WCHAR));
        CoTaskMemFree(name.pOleStr);
        name.pOleStr = nullptr;
        return copy;
    }
    // The name lies inside the item's own ID list, uOffset bytes from its start. The list must
    // therefore outlive this conversion: RemoveShortcutsIn frees the item only afterwards.
    case STRRET_OFFSET:
        ansi = reinterpret_cast<const char*>(pidl) + name.uOffset;
        break;
    case STRRET_CSTR:
        // cStr need not carry its NUL; read no further than the field.
        name.cStr[sizeof name.cStr - 1] = '\0';
        ansi = name.cStr;
        break;
    default:
        return nullptr;
    }
    // With -1 as source length the measured size counts the NUL: an empty name gives 1, and 0
    // means that the conversion failed.
    int length = MultiByteToWideChar(CP_ACP, 0, ansi, -1, nullptr, 0);
    if (length <= 0)
        return nullptr;
    WCHAR* wide = static_cast<WCHAR*>(CoTaskMemAlloc(length * sizeof(WCHAR)));
    if (wide && !MultiByteToWideChar(CP_ACP, 0, ansi, -1, wide, length)) {
        CoTaskMemFree(wide);
        wide = nullptr;
    }
    return wide;
}

// The link and file arguments are two interfaces of one shell-link object, which is loaded again
// for each item. Load fills it from the item, and GetPath then reads the target from it. An item
// that does not load as a shortcut is left alone.
void RemoveIfManagerShortcut(IShellLinkA* link, IPersistFile* file, const WCHAR* itemPath)
{
    if (FAILED(file->Load(itemPath, STGM_READ)))
        return;
    // Both buffers start zeroed because the result of GetPath is not tested: if it fills in
    // nothing, the file name stays empty, differs from kManagerFile, and nothing is deleted.
    WIN32_FIND_DATAA target = {};
    char targetPath[MAX_PATH] = {};
    link->GetPath(targetPath, MAX_PATH, &target, SLGP_SHORTPATH);
    target.cFileName[MAX_PATH - 1] = '\0';
    targetPath[MAX_PATH - 1] = '\0';
    if (lstrcmpiA(target.cFileName, kManagerFile) != 0)
        return;
    // The shortcut goes first; a path that does not fit 260 bytes is not turned into
    // another, shortened one.
    char shortcutPath[MAX_PATH];
    if (WideCharToMultiByte(CP_ACP, 0, itemPath, -1, shortcutPath, sizeof shortcutPath, nullptr, nullptr))
        DeleteFileA(shortcutPath);
    if (targetPath[0])
        DeleteFileA(targetPath);
}

// Looks only at the items directly in this folder that are not folders themselves;
// RemoveFolderShortcuts does the descending. One shell-link object serves the whole enumeration,
// so its cost is paid once per folder, not once per item.
void RemoveShortcutsIn(IShellFolder* folder)
{
    IEnumIDList* items = nullptr;
    if (FAILED(folder->EnumObjects(nullptr, SHCONTF_NONFOLDERS, &items)) || !items)
        return;
    IShellLinkA* link = nullptr;
    IPersistFile* file = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   reinterpret_cast<void**>(&link))) && link &&
        SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) && file) {
        LPITEMIDLIST item = nullptr;
        // The end of the list is S_FALSE, which SUCCEEDED would accept, so the test is for S_OK
        // exactly. The fetched count may be null because one item is asked for at a time.
        while (items->Next(1, &item, nullptr) == S_OK) {
            STRRET name = {};
            // The parsing name of a file is its full path, which both IPersistFile::Load and the
            // later deletion need; a plain display name could lack the directory or the extension.
            if (SUCCEEDED(folder->GetDisplayNameOf(item, SHGDN_FORPARSING, &name))) {
                if (WCHAR* path = ConvertStrRet(item, name)) {
                    RemoveIfManagerShortcut(link, file, path);
                    CoTaskMemFree(path);
                }
            }
            FreeIdList(item);
            item = nullptr;
        }
    }
    // Reached also when the link object could not be created or lacks IPersistFile, so each
    // pointer is tested before its release.
    if (file)
        file->Release();
    if (link)
        link->Release();
    items->Release();
}

// Depth first: the shortcuts of this folder are handled before its subfolders are entered. Each
// level keeps its own enumerator open while it recurses, and a subfolder that cannot be bound is
// skipped without ending the walk.
void RemoveFolderShortcuts(IShellFolder* folder)
{
    RemoveShortcutsIn(folder);
    IEnumIDList* folders = nullptr;
    if (FAILED(folder->EnumObjects(nullptr, SHCONTF_FOLDERS, &folders)) || !folders)
        return;
    LPITEMIDLIST item = nullptr;
    while (folders->Next(1, &item, nullptr) == S_OK) {
        IShellFolder* sub = nullptr;
        if (SUCCEEDED(folder->BindToObject(item, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&sub))) && sub) {
            RemoveFolderShortcuts(sub);
            sub->Release();
        }
        FreeIdList(item);
        item = nullptr;
    }
    folders->Release();
}

} // namespace

// The ID lists of the two roots are relative to the desktop, so the desktop folder is what binds
// them. A root that cannot be located or opened is passed over and the other is still swept.
// UpdateButtonSupport gets here through SweepStartMenus, which initialises OLE around the call.
void RemoveStartMenuShortcuts()
{
    IShellFolder* desktop = nullptr;
    if (FAILED(SHGetDesktopFolder(&desktop)) || !desktop)
        return;
    const int roots[] = {CSIDL_STARTMENU, CSIDL_COMMON_STARTMENU};
    for (int root : roots) {
        LPITEMIDLIST pidl = nullptr;
        if (FAILED(SHGetSpecialFolderLocation(nullptr, root, &pidl)) || !pidl)
            continue;
        IShellFolder* folder = nullptr;
        if (SUCCEEDED(desktop->BindToObject(pidl, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&folder))) && folder) {
            RemoveFolderShortcuts(folder);
            folder->Release();
        }
        FreeIdList(pidl);
    }
    desktop->Release();
}

} // namespace kvb
