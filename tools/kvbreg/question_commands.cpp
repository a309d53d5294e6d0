// SPDX-License-Identifier: MIT
#include "command_runs.h"
#include "kvbreg32.h"
#include "listing.h"
#include "write_refusal.h"
#include "regdb/fieldtext.h"

namespace kvbreg {
namespace {

// Why a question about the database cannot be answered now, or "" when it can: the
// library reads a file it cannot open as holding nothing, the tool says it cannot.
std::string UnansweredBecause()
{
    DbSnapshot db = ReadLiveDb();
    return db.unreadable() ? UnreadableText(db) : std::string();
}

// A yes-or-no question the library answers about a command line: the answer printed,
// and given as the exit code. A "no" from a file the library could not read is no
// answer: the file is looked at after it (the library takes nothing from a file it
// cannot read).
int Answer(const Arguments& args, bool (*ask)(const char*), const char* yes, const char* no,
           std::string (*whyNo)(const std::string&) = nullptr)
{
    bool answer = ask(args.operands[0].c_str());
    std::string unreadable = answer ? std::string() : UnansweredBecause();
    if (!unreadable.empty()) {
        Fail(unreadable + "; the answer is not known");
        return kExitUnknown;
    }
    std::string notKept = !answer && whyNo ? whyNo(args.operands[0]) : std::string();
    if (!notKept.empty()) {
        Fail(notKept);
        return kExitUnknown;
    }
    Say(answer ? yes : no);
    return answer ? kExitOk : kExitNo;
}

// A "not pending" from a file that still says pending for the command line: the library
// could not take the launch (it could not write the file).
std::string PendingNotTaken(const std::string& command)
{
    DbSnapshot db = ReadLiveDb();
    if (!db.opened || !db.HasWholeHeader() || !db.prefs.LaunchPending)
        return std::string();
    char wanted[kvb::kFieldCopySize];
    lstrcpynA(wanted, command.c_str(), sizeof wanted);
    kvb::AsciiUpper(wanted, sizeof wanted);
    if (!kvb::UpperCasedFieldEquals(db.prefs.LaunchAppPath, sizeof db.prefs.LaunchAppPath, wanted))
        return std::string();
    return "a launch of " + Quoted(command) + " is pending but could not be taken: " + WhyNotStored(db);
}

} // namespace

int RunPending(const Command&, const Arguments& args)
{
    return Answer(args, [](const char* c) { return PushLaunchPending(c) != 0; }, "pending", "not pending",
                  PendingNotTaken);
}

int RunAlone(const Command&, const Arguments& args)
{
    return Answer(args, [](const char* c) { return IsAppAlone(c) != FALSE; }, "alone", "not alone");
}

} // namespace kvbreg
