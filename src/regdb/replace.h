// SPDX-License-Identifier: MIT
// Replacing the whole file without ever leaving a damaged one: the new contents are
// built in a new aside file beside "AUTOLNCH.REG", written through to the disk, given
// the old file's attributes and DACL, and moved over it in one step, so that a process
// that dies part-way leaves the old file or the new one, never a mixture. Used with the
// database lock held.
#pragma once
#include "regdb/dblock.h"
#include "common/filehandle.h"

namespace kvb {

// FILE_RENAME_INFO with the flags of Windows 10's FileRenameInfoEx in place of
// ReplaceIfExists; the same layout.
struct RenameRequest {
    union {
        BOOLEAN ReplaceIfExists;
        DWORD Flags;
    };
    HANDLE RootDirectory;
    DWORD FileNameLength;
    WCHAR FileName[MAX_PATH + 1];
};
constexpr FILE_INFO_BY_HANDLE_CLASS kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
constexpr DWORD kRenameReplaceIfExists = 0x1;
// The old file goes at once even while readers hold it open (sharing delete): without it
// Windows refuses the replace until the last of them closes it.
constexpr DWORD kRenamePosixSemantics = 0x2;

// Gives the aside file the attributes and DACL of the open database, which a setup
// program may have set (every user may write it): a file created anew would have the
// folder's. Windows' ReplaceFile keeps them; a rename does not, so they are copied
// first. False when they cannot be copied.
bool TakeRightsOf(HANDLE db, HANDLE aside, const char* asidePath);

// Moves the aside file over the database, retrying within the deadline while another
// program holds the database open without sharing delete. The aside handle is closed
// either way. False when the replace keeps being refused.
bool MoveOverDb(FileHandle& aside, const char* asidePath, const Deadline& deadline);

} // namespace kvb
