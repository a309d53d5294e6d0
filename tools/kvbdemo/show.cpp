#include "show.h"
#include <windows.h>
#include <cstdio>
#include <vector>

namespace {

std::vector<unsigned char> ReadDatabase()
{
    std::vector<unsigned char> bytes;
    HANDLE h = CreateFileA(DatabasePath().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return bytes;
    bytes.resize(GetFileSize(h, nullptr));
    DWORD got = 0;
    if (!bytes.empty() && !ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr))
        got = 0;
    bytes.resize(got);
    CloseHandle(h);
    return bytes;
}

unsigned Word(const std::vector<unsigned char>& b, size_t at)
{
    return at + 1 < b.size() ? b[at] | b[at + 1] << 8 : 0;
}

std::string Text(const std::vector<unsigned char>& b, size_t at, size_t size)
{
    std::string s;
    for (size_t i = 0; i < size && at + i < b.size() && b[at + i]; ++i)
        s += static_cast<char>(b[at + i]);
    return s;
}

} // namespace

std::string DatabasePath()
{
    char dir[MAX_PATH];
    UINT n = GetWindowsDirectoryA(dir, sizeof dir);
    std::string path(dir, n);
    if (path.empty() || path.back() != '\\')
        path += '\\';
    return path + "AUTOLNCH.REG";
}

bool DatabaseExists()
{
    return GetFileAttributesA(DatabasePath().c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string DefaultAppName()
{
    auto b = ReadDatabase();
    int index = static_cast<short>(Word(b, 6));
    if (index < 0 || static_cast<unsigned>(index) >= Word(b, 0))
        return "(none)";
    return "\"" + Text(b, 280 + 400 * index, 128) + "\"";
}

void ShowDatabase()
{
    auto b = ReadDatabase();
    unsigned count = Word(b, 0);
    std::printf("    %s: %u bytes, %u record(s); PollingState %u, DefaultApp %d, FirstTimeFlag %u, "
                "LaunchPending %u, LaunchAppPath \"%s\"\n",
                DatabasePath().c_str(), static_cast<unsigned>(b.size()), count, Word(b, 4),
                static_cast<short>(Word(b, 6)), Word(b, 16), Word(b, 18), Text(b, 20, 260).c_str());
    for (unsigned i = 0; i < count; ++i) {
        size_t at = 280 + 400 * i;
        std::printf("      [%u] \"%s\"  command \"%s\"  window %s\n", i, Text(b, at, 128).c_str(),
                    Text(b, at + 128, 260).c_str(), Word(b, at + 388) || Word(b, at + 390) ? "set" : "none");
    }
}

void ShowStillImageList()
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE,
                      "Software\\Microsoft\\Windows\\CurrentVersion\\StillImage\\Registered Applications", 0,
                      KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
        std::printf("    still-image launch list: empty\n");
        return;
    }
    int shown = 0;
    for (DWORD i = 0;; ++i) {
        char name[300], data[1024];
        DWORD nameSize = sizeof name, dataSize = sizeof data - 1, type = 0;
        if (RegEnumValueA(key, i, name, &nameSize, nullptr, &type, reinterpret_cast<BYTE*>(data), &dataSize) !=
            ERROR_SUCCESS)
            break;
        data[dataSize] = '\0';
        std::printf("    still-image launch list: \"%s\" -> %s\n", name, data);
        ++shown;
    }
    if (!shown)
        std::printf("    still-image launch list: empty\n");
    RegCloseKey(key);
}
