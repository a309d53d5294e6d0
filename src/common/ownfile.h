// SPDX-License-Identifier: MIT
// Files of ours beside the database, reached only as themselves: a name that another
// program made a link or reparse point is never written through. A second name of the
// same file elsewhere on the volume is harmless: writing through ours writes the file.
#pragma once
#include <windows.h>

namespace kvb {

// How every process of the library shares its files: readers and writers alike, and
// delete, so that an open reader never keeps a replace from moving a new file into place.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// One file of ours as this process's last open found it reached as itself: its index on
// the volume, and the time the folder had last changed then. One per name, used only by
// the holder of that name's lock.
struct OwnFileSeen {
    ULONGLONG index;
    LONGLONG folderChanged;
    enum { None, Found } state;
};

// Opens the existing file at `path` as itself (a reparse point is not followed) and
// keeps it only when it is a plain file reached as itself: no reparse point, no
// directory, and the path the system resolves it to is `path` in the folder's own
// resolved path (other names it has do not count). Else INVALID_HANDLE_VALUE with
// ERROR_CANT_ACCESS_FILE.
// With `seen`: a file of the index found before, in a folder where no name was made,
// removed or renamed since, is the file found at `path` then, and its path is not
// resolved again.
HANDLE OpenOwnFile(const char* path, DWORD access, DWORD share, OwnFileSeen* seen = nullptr);

// Closes the folder kept open since the first OpenOwnFile; the library calls it when it unloads.
void CloseKeptFolder();

// Makes a new file at `path`, never through a name that is there already (a link
// included): INVALID_HANDLE_VALUE with ERROR_FILE_EXISTS then.
HANDLE CreateOwnFile(const char* path, DWORD access);

// The open file's attributes and how many names it has; false when the system does not say.
bool AttributesAndNames(HANDLE file, DWORD& attributes, DWORD& names);

// The DACL, from one open file to the other: by handle there is no path to look up
// twice. A DACL of a few entries fits the buffer at hand, so the file is asked once
// instead of once for the size and once for the bytes. True also where the system keeps no security.
bool TakeDaclOf(HANDLE from, HANDLE to);

// Whether the file opened at `path` is reached as itself: the system resolves it to
// `path`, not through a link to another path. A second name of a file is reached as
// itself; a file opened through a host's symbolic link under Wine is not.
bool ReachedAsItself(HANDLE file, const char* path);

} // namespace kvb
