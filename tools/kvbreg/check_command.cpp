// SPDX-License-Identifier: MIT
#include "command_runs.h"
#include "access_report.h"
#include "beside_files.h"
#include "db_check.h"
#include "listing.h"
#include "press_commands.h"
#include "program_check.h"
#include "text_out.h"
#include "write_refusal.h"
#include "common/filehandle.h"
#include "common/ownfile.h"

namespace kvbreg {
namespace {

// How many names the file has, 0 when the system does not say.
DWORD NamesOf(const std::string& path)
{
    kvb::FileHandle file(CreateFileA(path.c_str(), 0, kvb::kShareAll, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    DWORD attributes = 0, names = 0;
    return file.valid() && kvb::AttributesAndNames(file.get(), attributes, names) ? names : 0;
}

} // namespace

int RunCheck(const Command&, const Arguments& args)
{
    DbSnapshot db = args.hasFile ? ReadDbFile(args.file) : ReadLiveDb();
    if (!db.opened) {
        // A copy that cannot be read is a "no", as for log --file: the arguments were sound.
        if (args.hasFile)
            return Fail(UnreadableText(db));
        if (!db.missing())
            return Fail(UnreadableText(db));
        Say(UnreadableText(db) + " yet; the library creates it on first use");
        for (const auto& beside : FilesBesideDb(db))
            Say(Printable(beside));
        // Programs that were redirected made their own copy instead: each sees another database.
        return SayShadowCopy(db) ? kExitNo : kExitOk;
    }
    Say(db.path + ": " + Counted(db.size, "byte") + ", " + Counted(db.count, "record") + " counted");
    std::vector<std::string> problems = FindProblems(db);
    std::vector<std::string> notes = FindNotes(db);
    if (!args.hasFile) {
        Say(AccessText(ReadFileAccess(db.path)));
        // Whoever else may write it, this process may not: every change made from here is refused.
        DWORD refusal = WriteRefusal(db.path);
        if (refusal)
            problems.insert(problems.begin(), "this process cannot open it for writing (" +
                                                  WriteRefusalText(db.path, refusal) +
                                                  "): a change made from here is not stored");
        for (const auto& beside : FilesBesideDb(db))
            notes.push_back(beside);
        // Harmless: writing through either name writes the one file.
        DWORD names = NamesOf(db.path);
        if (names > 1)
            notes.push_back("the database has " + std::to_string(names) +
                            " names: another name elsewhere on the volume leads to the same file (a removal "
                            "leaves that name with the contents before it)");
        ShadowCopy shadow = FindShadowCopy(db);
        if (shadow.present)
            problems.push_back(ShadowText(db, shadow));
        AddPressLogProblems(problems);
        AddProgramProblems(db, problems, notes);
    }
    for (const auto& n : notes)
        Say(Printable(n));
    if (problems.empty()) {
        Say("no problems found");
        return kExitOk;
    }
    Say(Counted(problems.size(), "problem") + ":");
    for (const auto& p : problems)
        Say("  " + Printable(p));
    return kExitNo;
}

} // namespace kvbreg
