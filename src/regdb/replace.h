// Replacing the whole file without ever leaving a damaged one: the new contents are
// written beside "AUTOLNCH.REG" and moved over it in one step, so that a process that
// dies part-way leaves the old file or the new one, never a mixture. The file replaced
// is kept as the spare that the next replace builds into. Used with the database lock
// held.
#pragma once
#include "regdb/filehandle.h"
#include <windows.h>

namespace kvb {

// How many names (hard links) the open file has; 0 when that cannot be told.
DWORD FileNameCount(HANDLE file);

// How far the aside file got before the replace.
enum class AsideFile { NotBuilt, RightsNotTaken, Ready };

// The file a replace builds into: the spare the last replace kept, under one of the two
// names beside the file that take turns ("AUTOLNCH.NEW", "AUTOLNCH.OLD"), or a new one.
// The file replaced takes the other name for the moment of the replace and stays under
// it as the next spare, so a replace costs one name and one rename.
class Aside {
public:
    // Made before the file is opened: a spare that is a name of the file itself, which a
    // process left behind (it died between the second name and the replace, or found
    // the file held open), goes first, and only while no handle of ours holds the file
    // can it go.
    Aside();
    Aside(const Aside&) = delete;
    Aside& operator=(const Aside&) = delete;

    // Drops the other of the two names, when it is there: a second name of the file
    // left by a process that died, or an old file. Called with no handle of ours on the
    // file; false when there was nothing to drop or it could not go.
    bool DropOtherName();
    // The spare, open to build into (reading, writing, its DACL and its rename), or a
    // new, empty file; INVALID_HANDLE_VALUE when there is none to be had (a spare held
    // open by another process is left alone).
    HANDLE Open();
    // Writes the built aside file through to the disk. The rename is written through by
    // the file system; the data of the file renamed is not. Done before the rights and
    // the second name, so that the disk's commit carries none of their changes.
    bool Flush();
    // Gives the aside file the attributes and DACL of the open file, which a setup
    // program may have set (every user may write it): a file created anew would have
    // the folder's. Windows' ReplaceFile keeps them; a rename does not, so they are
    // copied first. False when they cannot be copied.
    bool TakeRightsOf(HANDLE file);
    // Gives the open file, about to be replaced, the other of the two names, so that it
    // stays as the next spare; without a second name it is freed at the replace.
    void KeepReplaced(HANDLE file);
    // When the aside file is ready, moves it over "AUTOLNCH.REG". False,
    // with the aside file gone and the old file untouched, when it was not ready or the
    // replace keeps being refused.
    bool Replace(AsideFile state);

private:
    FileHandle file_{INVALID_HANDLE_VALUE};
    bool newName_ = true;    // the spare is under "AUTOLNCH.NEW", else "AUTOLNCH.OLD"
    bool usable_ = true;
    bool keeping_ = false;   // the file replaced has the other name
};

} // namespace kvb
