// SPDX-License-Identifier: MIT
#include "beside_files.h"
#include "regdb/asides.h"
#include "text_out.h"
#include <algorithm>

namespace kvbreg {
namespace {

std::string Folder(const std::string& path)
{
    size_t slash = path.rfind('\\');
    // The backslash is kept, so file names can be appended as they are. A path without one gives
    // "", and then nothing is searched.
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string What(const WIN32_FIND_DATAA& found)
{
    DWORD process = 0;
    if (kvb::IsAsideName(found.cFileName, &process)) {
        if (kvb::ProcessRuns(process))
            return "being built by process " + std::to_string(process) + ", which still runs";
        return "left by a call that was killed (process " + std::to_string(process) +
               "); the next change removes it";
    }
    return "";
}

} // namespace

std::vector<std::string> FilesBesideDb(const DbSnapshot& live)
{
    std::vector<std::string> lines;
    std::string folder = Folder(live.path);
    if (folder.empty())
        return lines;
    WIN32_FIND_DATAA found;
    // The pattern is only a first sieve, as it matches more than the library's leavings; What
    // decides by the whole name.
    HANDLE search = FindFirstFileA((folder + "AUTOLNCH.*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return lines;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        std::string what = What(found);
        if (what.empty())
            continue;
        // The size comes in two 32-bit halves; widening the high one before the shift keeps its
        // bits.
        unsigned long long size = (static_cast<unsigned long long>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
        lines.push_back(folder + found.cFileName + " (" + Counted(size, "byte") + "): " + what);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    // The folder's own order differs between file systems; a report reads the same on each.
    std::sort(lines.begin(), lines.end());
    return lines;
}

} // namespace kvbreg
