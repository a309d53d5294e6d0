// SPDX-License-Identifier: MIT
#include "command_runs.h"
#include "access_report.h"
#include "listing.h"

namespace kvbreg {

// With JSON the document is printed even for an unreadable database, and only the exit code tells.
// In text, unreadable is tested before not opened, because a database that is merely not there yet
// is no failure and still gives kExitOk.
int RunList(const Command&, const Arguments& args)
{
    DbSnapshot db = ReadLiveDb();
    if (args.json) {
        PrintJson(db, AccessJson(db));
        return db.unreadable() ? kExitNo : kExitOk;
    }
    if (db.unreadable())
        return Fail(UnreadableText(db));
    if (!db.opened) {
        Say(UnreadableText(db) + " yet; the library creates it on first use");
        SayShadowCopy(db);
    } else {
        PrintTable(db);
        Say("");
        Say(AccessText(ReadFileAccess(db.path), true));
        SayShadowCopy(db);
    }
    return kExitOk;
}

int RunShow(const Command&, const Arguments& args)
{
    const std::string& name = args.operands[0];
    DbSnapshot db = ReadLiveDb();
    // The print call stands first in the condition, so it runs whether or not the database is
    // readable.
    if (args.json)
        return PrintRecordsNamedJson(db, name) > 0 && !db.unreadable() ? kExitOk : kExitNo;
    if (db.unreadable())
        return Fail(UnreadableText(db));
    if (PrintRecordsNamed(db, name) == 0)
        return Fail("no application named " + Quoted(name) + " is registered");
    return kExitOk;
}

} // namespace kvbreg
