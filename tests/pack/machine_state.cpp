// SPDX-License-Identifier: MIT
#include "machine_state.h"
#include "text.h"
#include <windows.h>
#include <cstring>

namespace pack {

// Takes a snapshot of two files in the Windows directory and of a registry key in its 32-bit and
// 64-bit views, and puts it back later. SaveMachineState fills the snapshot; RestoreMachineState
// rewrites what differs, removes leftovers, then calls SaveMachineState again and compares the
// two. Encode and decode turn the snapshot into one block of bytes and back, and must agree on the
// order of fields. Errors are returned as text, and a restore carries on past a failed part so
// that the rest is still put back.
const wchar_t* const kLaunchListKey =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\StillImage\\Registered Applications";

namespace {

// Saving and restoring both test against this list, so a name added here is kept with its contents
// and no longer counted among the other files. Its order is also the order of `files`.
const wchar_t* const kSavedNames[] = {L"AUTOLNCH.REG", L"AUTOLNCH.LOG"};

bool ReadWhole(const std::wstring& path, std::string& bytes)
{
    // Full sharing lets the file be read while another process has it open for writing or
    // deletion.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    bytes.clear();
    char buffer[65536];
    DWORD got = 0;
    bool ok = true;
    // `ok` receives the result of the comparison, not the byte count. At the end of the file
    // ReadFile succeeds with 0 bytes, so the loop ends with `ok` true; a failed read ends it with
    // `ok` false.
    while ((ok = ReadFile(h, buffer, sizeof buffer, &got, nullptr) != FALSE) && got)
        bytes.append(buffer, got);
    CloseHandle(h);
    return ok;
}

// Whatever stands at `path` (a file, read-only or not, a link, an empty folder) removed.
void Clear(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    // DeleteFileW refuses a read-only file, so the attributes are reset first. The choice below
    // uses the value read before this reset, because the directory bit is needed there.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveDirectoryW(path.c_str());
    else
        DeleteFileW(path.c_str());
}

bool WriteWhole(const std::wstring& path, const std::string& bytes)
{
    // CREATE_NEW fails if anything stands at the path, so Clear has to run before this function.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD put = 0;
    // Empty contents need no write, since creating the file is enough. Otherwise a short write
    // counts as a failure as well.
    bool ok = bytes.empty() || (WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) &&
                                put == bytes.size());
    // The flush stands first in the expression so that it runs even when the write has failed.
    ok = FlushFileBuffers(h) && ok;
    CloseHandle(h);
    return ok;
}

std::string DaclOf(const std::wstring& path)
{
    DWORD need = 0;
    // The first call passes no buffer and is expected to fail; it is made for the size it puts in
    // `need`. An empty result means the descriptor could not be read, and restoring then leaves
    // the rights alone.
    GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &need);
    std::string sd(need, '\0');
    if (!need || !GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, &sd[0], need, &need))
        return "";
    return sd;
}

std::vector<std::wstring> AutolnchNames(const std::wstring& dir)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW((dir + L"\\AUTOLNCH.*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    // FindFirstFileW has already delivered an entry, so the body runs before the next one is
    // fetched. The list is complete before it is returned, which lets a caller delete the files
    // while walking it.
    do
        names.push_back(found.cFileName);
    while (FindNextFileW(h, &found));
    FindClose(h);
    return names;
}

bool SameName(const std::wstring& a, const std::wstring& b)
{
    // File names on Windows ignore letter case, so "autolnch.reg" has to count as the saved
    // AUTOLNCH.REG. The comparison is ordinal and so does not depend on the user's locale.
    return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

bool ReadView(SavedView& view, std::string& error)
{
    view.values.clear();
    HKEY key = nullptr;
    LONG rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, kLaunchListKey, 0, KEY_READ | view.flag, &key);
    view.exists = rc == ERROR_SUCCESS;
    // A missing key is a valid state to save: `exists` stays false and the list empty. Other
    // errors fail the save, because treating them as "no key" would make a later restore delete
    // the key.
    if (rc == ERROR_FILE_NOT_FOUND)
        return true;
    if (rc != ERROR_SUCCESS) {
        error = "the launch list's " + Utf8(view.label) + " view cannot be read (error " + std::to_string(rc) + ")";
        return false;
    }
    for (DWORD i = 0;; ++i) {
        // A registry value name has at most 16383 characters, so this buffer also has room for the
        // NUL. `nameLength` is both input and output and must be set again for each value.
        wchar_t name[16384];
        DWORD nameLength = 16384;
        DWORD type = 0, size = 0;
        rc = RegEnumValueW(key, i, name, &nameLength, nullptr, &type, nullptr, &size);
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        // This leaves the loop with the error still in `rc`; the key is closed first and the code
        // is reported below.
        if (rc != ERROR_SUCCESS)
            break;
        SavedValue value;
        value.name.assign(name, nameLength);
        value.type = type;
        value.data.resize(size);
        // `got` goes in as the buffer's size and comes back as the length read, to which the data
        // is then cut.
        DWORD got = size;
        if (RegQueryValueExW(key, value.name.c_str(), nullptr, &type,
                             reinterpret_cast<BYTE*>(value.data.empty() ? nullptr : &value.data[0]), &got) ==
            ERROR_SUCCESS)
            value.data.resize(got);
        view.values.push_back(value);
    }
    RegCloseKey(key);
    if (rc != ERROR_NO_MORE_ITEMS) {
        error = "the launch list's " + Utf8(view.label) + " view cannot be listed (error " + std::to_string(rc) + ")";
        return false;
    }
    return true;
}

bool WriteView(const SavedView& view, std::string& error)
{
    HKEY key = nullptr;
    LONG rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, kLaunchListKey, 0, KEY_ALL_ACCESS | view.flag, &key);
    // The key was absent when saved and is absent now, so nothing needs doing. If it was saved but
    // has gone, it is created in the same view.
    if (rc == ERROR_FILE_NOT_FOUND && !view.exists)
        return true;
    if (rc == ERROR_FILE_NOT_FOUND)
        rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, kLaunchListKey, 0, nullptr, 0, KEY_ALL_ACCESS | view.flag, nullptr,
                             &key, nullptr);
    if (rc != ERROR_SUCCESS) {
        error = "the launch list's " + Utf8(view.label) + " view cannot be written (error " + std::to_string(rc) + ")";
        return false;
    }
    // Every value removed, then the saved ones set again.
    for (;;) {
        wchar_t name[16384];
        DWORD nameLength = 16384;
        // Index 0 is read again each time because a deletion moves the remaining values down; a
        // rising index would skip some. A failed deletion ends the loop, which would otherwise
        // meet the same value for ever.
        if (RegEnumValueW(key, 0, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        if (RegDeleteValueW(key, name) != ERROR_SUCCESS)
            break;
    }
    // Failures to set a value are not reported here; they show when RestoreMachineState reads the
    // view back and compares it.
    for (const SavedValue& value : view.values)
        RegSetValueExW(key, value.name.c_str(), 0, value.type, reinterpret_cast<const BYTE*>(value.data.data()),
                       static_cast<DWORD>(value.data.size()));
    RegCloseKey(key);
    // Absent when saved but present now: the key itself has to go, as an empty key would not equal
    // a missing one.
    if (!view.exists) {
        using DeleteKeyExFn = LONG(WINAPI*)(HKEY, LPCWSTR, REGSAM, DWORD);
        // Looked up at run time because not every Windows version exports it. It takes the view
        // flag, which the older RegDeleteKeyW has no parameter for.
        auto deleteKeyEx = reinterpret_cast<DeleteKeyExFn>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleA("advapi32.dll"), "RegDeleteKeyExW")));
        if (deleteKeyEx)
            deleteKeyEx(HKEY_LOCAL_MACHINE, kLaunchListKey, view.flag, 0);
        else
            RegDeleteKeyW(HKEY_LOCAL_MACHINE, kLaunchListKey);
    }
    return true;
}

std::string Describe(const SavedFile& f)
{
    return f.exists ? std::to_string(f.bytes.size()) + " bytes" : "absent";
}

// Plain encoding: each field a 32-bit length followed by its bytes.
void Put(std::string& out, const std::string& field)
{
    // The length is in the machine's own byte order. The field "AB" becomes 6 bytes: four for the
    // length 2, then the two letters.
    uint32_t n = static_cast<uint32_t>(field.size());
    out.append(reinterpret_cast<const char*>(&n), 4);
    out += field;
}
void Put(std::string& out, const std::wstring& field)
{
    // The length counts bytes, not characters, and Reader::Wide divides it again.
    Put(out, std::string(reinterpret_cast<const char*>(field.data()), field.size() * sizeof(wchar_t)));
}
void Put(std::string& out, unsigned long number)
{
    // Numbers travel as decimal text, so 256 is stored as length 3 and "256", independent of the
    // width of unsigned long.
    Put(out, std::to_string(number));
}

// Walks the fields that Put wrote. It refers to the caller's bytes and must not outlive them. Once
// `ok` is false nothing sets it back, so callers can read several fields and check once; a field
// that does not fit comes back empty.
struct Reader {
    const std::string& bytes;
    size_t at = 0;
    bool ok = true;
    std::string Next()
    {
        uint32_t n = 0;
        if (at + 4 > bytes.size()) {
            ok = false;
            return "";
        }
        std::memcpy(&n, bytes.data() + at, 4);
        at += 4;
        if (at + n > bytes.size()) {
            ok = false;
            return "";
        }
        std::string field = bytes.substr(at, n);
        at += n;
        return field;
    }
    std::wstring Wide()
    {
        std::string raw = Next();
        return std::wstring(reinterpret_cast<const wchar_t*>(raw.data()), raw.size() / sizeof(wchar_t));
    }
    // An empty field gives 0, so a count that could not be read makes its loop run no times.
    unsigned long Number() { return std::strtoul(Next().c_str(), nullptr, 10); }
};

} // namespace

bool SaveMachineState(MachineState& state, std::string& error)
{
    wchar_t dir[MAX_PATH];
    UINT n = GetWindowsDirectoryW(dir, MAX_PATH);
    // The call returns 0 on failure and the size it needs when the buffer is too small, so both
    // mean that `dir` is unusable.
    if (!n || n >= MAX_PATH) {
        error = "the Windows directory is not known";
        return false;
    }
    state.windowsDir = dir;
    state.files.clear();
    for (const wchar_t* name : kSavedNames) {
        SavedFile f;
        f.path = state.windowsDir + L"\\" + name;
        DWORD attributes = GetFileAttributesW(f.path.c_str());
        f.exists = attributes != INVALID_FILE_ATTRIBUTES;
        // A folder has no contents that could be saved as bytes, so the save stops here. This also
        // makes the read back fail if a folder still stands in a file's place.
        if (f.exists && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            error = Utf8(f.path) + " is a folder";
            return false;
        }
        if (f.exists) {
            f.attributes = attributes;
            if (!ReadWhole(f.path, f.bytes)) {
                error = Utf8(f.path) + " cannot be read (error " + std::to_string(GetLastError()) + ")";
                return false;
            }
            f.dacl = DaclOf(f.path);
        }
        state.files.push_back(f);
    }
    state.others.clear();
    for (const std::wstring& name : AutolnchNames(state.windowsDir)) {
        bool saved = false;
        for (const wchar_t* s : kSavedNames)
            saved = saved || SameName(name, s);
        if (!saved)
            state.others.push_back(name);
    }
    // The order is fixed, and RestoreMachineState relies on it when it compares the views by
    // index.
    state.views = {{L"32-bit", KEY_WOW64_32KEY, false, {}}, {L"64-bit", KEY_WOW64_64KEY, false, {}}};
    for (SavedView& view : state.views)
        if (!ReadView(view, error))
            return false;
    return true;
}

bool RestoreMachineState(const MachineState& state, std::string& error)
{
    bool ok = true;
    std::string problems;
    // Problems are collected with "; " between them, so one failure does not keep the remaining
    // parts from being restored.
    auto problem = [&](const std::string& text) {
        problems += (problems.empty() ? "" : "; ") + text;
        ok = false;
    };
    for (const SavedFile& f : state.files) {
        std::string now;
        DWORD attributes = GetFileAttributesW(f.path.c_str());
        // Attributes are compared first, so the contents are read only if those match. An
        // unchanged file is left untouched; its rights are not part of this comparison.
        bool same = f.exists ? attributes == f.attributes && ReadWhole(f.path, now) && now == f.bytes
                             : attributes == INVALID_FILE_ATTRIBUTES;
        if (same)
            continue;
        Clear(f.path);
        if (f.exists && !WriteWhole(f.path, f.bytes))
            problem(Utf8(f.path) + " cannot be written back (error " + std::to_string(GetLastError()) + ")");
        // Made anew, the file has the folder's rights: its own are given back (a setup
        // program's entry for Users, say). Wine keeps them only as mode bits.
        if (f.exists && !f.dacl.empty())
            SetFileSecurityW(f.path.c_str(), DACL_SECURITY_INFORMATION,
                             const_cast<char*>(f.dacl.data()));
        // The new file was created with normal attributes; the saved ones, which may include
        // read-only, go on after its contents and rights.
        if (f.exists)
            SetFileAttributesW(f.path.c_str(), f.attributes);
    }
    // What a program left beside them (a killed call's aside, a press log's new file).
    for (const std::wstring& name : AutolnchNames(state.windowsDir)) {
        // A name is kept if it is one of the two saved files or stood there at the time of the
        // save; anything else appeared since and is removed.
        bool known = false;
        for (const wchar_t* s : kSavedNames)
            known = known || SameName(name, s);
        for (const std::wstring& other : state.others)
            known = known || SameName(name, other);
        if (!known)
            Clear(state.windowsDir + L"\\" + name);
    }
    for (const SavedView& view : state.views) {
        std::string viewError;
        if (!WriteView(view, viewError))
            problem(viewError);
    }

    // Read back: the same bytes, attributes, names and values as saved.
    MachineState now;
    std::string readError;
    // Using the same function as the original save means both sides follow the same rules. It
    // lists files in the order of kSavedNames, which lets them be paired by index.
    if (!SaveMachineState(now, readError)) {
        problem("read back: " + readError);
    } else {
        for (size_t i = 0; i < state.files.size(); ++i) {
            const SavedFile& a = state.files[i];
            const SavedFile& b = now.files[i];
            if (a.exists != b.exists || a.bytes != b.bytes || (a.exists && a.attributes != b.attributes))
                problem(Utf8(a.path) + " is " + Describe(b) + " (attributes " + std::to_string(b.attributes) +
                        "), not as saved: " + Describe(a) + " (attributes " + std::to_string(a.attributes) + ")");
        }
        if (now.others.size() != state.others.size())
            problem("other AUTOLNCH.* files beside the database cannot be removed");
        for (size_t i = 0; i < state.views.size(); ++i) {
            const SavedView& a = state.views[i];
            const SavedView& b = now.views[i];
            // Values are matched by name, type and data but not by position, because setting them
            // again may change the order in which the registry lists them. Names are unique within
            // a key, so equal counts with each saved value found mean equal lists.
            bool same = a.exists == b.exists && a.values.size() == b.values.size();
            for (size_t k = 0; same && k < a.values.size(); ++k) {
                bool found = false;
                for (const SavedValue& v : b.values)
                    found = found || (v.name == a.values[k].name && v.type == a.values[k].type &&
                                      v.data == a.values[k].data);
                same = found;
            }
            if (!same)
                problem("the launch list's " + Utf8(a.label) + " view is not as saved (" +
                        (b.exists ? "its key with " + std::to_string(b.values.size()) + " values" : "no key") +
                        ", saved: " +
                        (a.exists ? "its key with " + std::to_string(a.values.size()) + " values" : "no key") + ")");
        }
    }
    // Assigned on success too, which clears any older text the caller had in `error`.
    error = problems;
    return ok;
}

std::string EncodeMachineState(const MachineState& state)
{
    // The marker has no length in front, so the first field begins at offset 15.
    // DecodeMachineState reads the fields in exactly this order; a changed layout needs a changed
    // marker, or blocks already on disk would be misread.
    std::string out = "kvbpack-state-2";
    Put(out, state.windowsDir);
    Put(out, static_cast<unsigned long>(state.files.size()));
    for (const SavedFile& f : state.files) {
        Put(out, f.path);
        Put(out, static_cast<unsigned long>(f.exists));
        Put(out, f.attributes);
        Put(out, f.bytes);
        Put(out, f.dacl);
    }
    Put(out, static_cast<unsigned long>(state.others.size()));
    for (const std::wstring& name : state.others)
        Put(out, name);
    Put(out, static_cast<unsigned long>(state.views.size()));
    for (const SavedView& view : state.views) {
        // The label is not stored, because decoding derives it from this flag.
        Put(out, view.flag);
        Put(out, static_cast<unsigned long>(view.exists));
        Put(out, static_cast<unsigned long>(view.values.size()));
        for (const SavedValue& value : view.values) {
            Put(out, value.name);
            Put(out, value.type);
            Put(out, value.data);
        }
    }
    return out;
}

bool DecodeMachineState(const std::string& bytes, MachineState& state)
{
    const std::string magic = "kvbpack-state-2";
    // Input shorter than the marker compares unequal and is refused here too.
    if (bytes.compare(0, magic.size(), magic) != 0)
        return false;
    Reader r{bytes, magic.size()};
    // Old contents are dropped before filling. When the result is false, `state` may hold part of
    // a snapshot and must not be restored.
    state = MachineState();
    state.windowsDir = r.Wide();
    // `r.ok` is tested on each round, so a damaged, huge count stops at the first field that runs
    // past the end.
    for (unsigned long i = 0, n = r.Number(); r.ok && i < n; ++i) {
        SavedFile f;
        f.path = r.Wide();
        f.exists = r.Number() != 0;
        f.attributes = r.Number();
        f.bytes = r.Next();
        f.dacl = r.Next();
        state.files.push_back(f);
    }
    for (unsigned long i = 0, n = r.Number(); r.ok && i < n; ++i)
        state.others.push_back(r.Wide());
    for (unsigned long i = 0, n = r.Number(); r.ok && i < n; ++i) {
        SavedView view{L"", 0, false, {}};
        view.flag = r.Number();
        view.label = view.flag == KEY_WOW64_32KEY ? L"32-bit" : L"64-bit";
        view.exists = r.Number() != 0;
        for (unsigned long k = 0, m = r.Number(); r.ok && k < m; ++k) {
            SavedValue value;
            value.name = r.Wide();
            value.type = r.Number();
            value.data = r.Next();
            view.values.push_back(value);
        }
        state.views.push_back(view);
    }
    // Bytes left over after the last view also make the block invalid, not just missing ones.
    return r.ok && r.at == bytes.size();
}

} // namespace pack
