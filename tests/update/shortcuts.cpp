// SPDX-License-Identifier: MIT
#include "shortcuts.h"
#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>

namespace kt {
namespace {

// COM on this thread for the length of one shortcut operation.
class ComScope {
public:
    ComScope() : init_(CoInitialize(nullptr)) {}
    ~ComScope()
    {
        // CoInitialize also succeeds, with S_FALSE, when the thread already had COM, and that call
        // needs its CoUninitialize as well. A failed one must not be matched.
        if (SUCCEEDED(init_))
            CoUninitialize();
    }
private:
    HRESULT init_;
};

std::wstring Wide(const std::string& text)
{
    // With a length of -1 the count includes the NUL: "abc" gives n = 4, and the string is cut to
    // 3 at the end. A failed conversion gives n = 0 and an empty string.
    int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    std::wstring wide(n > 0 ? n : 1, L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &wide[0], n);
    wide.resize(n > 0 ? n - 1 : 0);
    return wide;
}

// Calls use(link, file) with a new shell link object; false when there is none.
template <typename Use>
bool WithShellLink(Use use)
{
    // Ends only on return, after both interfaces are released: they must not outlive COM on this
    // thread.
    ComScope com;
    IShellLinkA* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&link))))
        return false;
    IPersistFile* file = nullptr;
    // use runs only when the object has given its IPersistFile, and its answer becomes the result.
    bool ok = SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) && use(link, file);
    if (file)
        file->Release();
    link->Release();
    return ok;
}

} // namespace

std::string ShellFolder(int csidl)
{
    char path[MAX_PATH] = {};
    // Nothing asks for the folder to be created, so one that cannot be found fails here. The sweep
    // test relies on the empty string this gives.
    if (FAILED(SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path)))
        return "";
    return path;
}

bool MakeShortcut(const std::string& linkPath, const std::string& target)
{
    return WithShellLink([&](IShellLinkA* link, IPersistFile* file) {
        // Both interfaces belong to one object: the target is set through the first, then Save
        // writes the object's state, so the order matters.
        return SUCCEEDED(link->SetPath(target.c_str())) && SUCCEEDED(file->Save(Wide(linkPath).c_str(), TRUE));
    });
}

std::string ShortcutTarget(const std::string& linkPath)
{
    std::string target;
    // The result can be ignored, as target is filled only after both Load and GetPath have
    // succeeded.
    WithShellLink([&](IShellLinkA* link, IPersistFile* file) {
        char path[MAX_PATH] = {};
        if (FAILED(file->Load(Wide(linkPath).c_str(), STGM_READ)) || FAILED(link->GetPath(path, MAX_PATH, nullptr, 0)))
            return false;
        target = path;
        return true;
    });
    return target;
}

} // namespace kt
