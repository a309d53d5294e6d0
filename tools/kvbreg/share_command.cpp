// SPDX-License-Identifier: MIT
#include "command_runs.h"
#include "access_report.h"
#include "kvbreg32.h"
#include "listing.h"
#include "sharing.h"
#include "presslog/logpath.h"
#include "presslog/logwrite.h"

namespace kvbreg {
namespace {

enum class Shared { Done, NotKept, Refused };

// Gives the Users group read and write access to one of the files every user writes.
Shared ShareWithUsers(const std::string& path, const std::string& whatItGives)
{
    bool changed = false;
    DWORD error = ShareFile(path, &changed);
    if (error != ERROR_SUCCESS) {
        Fail("could not give the Users group read and write access to " + path + " (error " + std::to_string(error) +
             (error == ERROR_ACCESS_DENIED       ? "; run it elevated, as an administrator)"
              : error == ERROR_CANT_ACCESS_FILE ? ": the name is a link, left alone)"
                                                 : ")"));
        return Shared::Refused;
    }
    if (!changed) {
        Say("every user may read and write it already; its access rights are unchanged");
        return Shared::Done;
    }
    // Said as the file now stands: a file system may keep less than it was given.
    if (ReadFileAccess(path).everyUserMayWrite) {
        Say("gave the built-in Users group read and write access to it; " + whatItGives);
        return Shared::Done;
    }
    Say("gave the built-in Users group read and write access to it");
    Fail("the file system did not keep that entry: not every user may write " + path +
         (UnderWine() ? " (expected under Wine, which keeps a file's access rights as its Unix mode bits, with no "
                        "entry for Users; on Windows it is not)"
                      : ""));
    return Shared::NotKept;
}

} // namespace

int RunShare(const Command&, const Arguments&)
{
    DbSnapshot db = ReadLiveDb();
    bool created = false;
    if (db.missing()) {
        // The library creates the file whole on first use; asking for the polling
        // state is a use that changes nothing else. The tool never writes the format.
        CheckPollingState();
        db = ReadLiveDb();
        created = db.opened;
    }
    if (!db.opened)
        return Fail(UnreadableText(db) + "; nothing was shared");
    Say(created ? "created " + db.path : db.path + " is there");
    Say(kShareTrustText);
    Shared dbShared = ShareWithUsers(db.path, "every user now shares this database");
    if (dbShared == Shared::Refused)
        return kExitNo;
    // The press log beside it, made by the library's own code when it is missing, as
    // the first press would make it: presses of every user are logged in it.
    const char* logPath = kvb::PressLogPath();
    if (!logPath)
        return Fail("the Windows directory gives no usable path for the press log; it was not shared");
    bool logCreated = kvb::CreatePressLog();
    DWORD attributes = GetFileAttributesA(logPath);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return Fail(std::string("the press log ") + logPath + " cannot be made; it was not shared");
    Say(logCreated ? std::string("created ") + logPath : std::string(logPath) + " is there");
    Shared logShared = ShareWithUsers(logPath, "every user's presses are now logged in it");
    return dbShared == Shared::Done && logShared == Shared::Done ? kExitOk : kExitNo;
}

} // namespace kvbreg
