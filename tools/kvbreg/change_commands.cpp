// SPDX-License-Identifier: MIT
#include "command_runs.h"
#include "kvbreg32.h"
#include "listing.h"
#include "text_out.h"
#include "write_refusal.h"

namespace kvbreg {

int RunUnregister(const Command&, const Arguments& args)
{
    const std::string& name = args.operands[0];
    DbSnapshot before = ReadLiveDb();
    // Made whether or not the database holds it: the still-image launch list may still.
    BOOL removed = UnregisterLaunchApp(name.c_str());
    DbSnapshot after = ReadLiveDb();
    if (!removed || !RecordsNamed(after, name).empty())
        return Fail("could not remove " + Quoted(name) + ": " + WhyNotStored(after) +
                    (after.opened ? "; it is still registered" : ""));
    if (after.unreadable())
        return Fail(UnreadableText(after) + "; whether " + Quoted(name) + " is still registered is not known");
    // "Not registered" is said only of a file that was read.
    if (before.unreadable())
        return Fail(UnreadableText(before) + " before the removal; " + Quoted(name) +
                    " is not registered now, whether it was is not known");
    size_t count = RecordsNamed(before, name).size();
    if (count == 0)
        return Say("no application named " + Quoted(name) + " was registered; nothing to remove");
    return Say("removed " + Quoted(name) + (count > 1 ? " (" + std::to_string(count) + " records)" : ""));
}

int RunPolling(const Command& self, const Arguments& args)
{
    if (args.operands.empty()) {
        // The library reads a file it cannot open as "off"; the tool says it cannot.
        DbSnapshot db = ReadLiveDb();
        if (db.unreadable())
            return Fail(UnreadableText(db));
        return Say(CheckPollingState() ? "on" : "off");
    }
    // Any letter case, as every word the tool takes.
    const std::string state = LowerAscii(args.operands[0]);
    if (state != "on" && state != "off")
        return Usage(self, "the state is on or off, not " + Quoted(args.operands[0]));
    if (!SetPollingState(state == "on" ? 1 : 0))
        return Fail("polling " + state + " was not stored: " + WhyNotStored(ReadLiveDb()));
    DbSnapshot db = ReadLiveDb();
    if (!db.opened)
        return Fail(UnreadableText(db) + "; whether polling " + state + " was stored is not known");
    return Say(std::string("polling ") + (db.prefs.PollingState ? "on" : "off"));
}

int RunUpdate(const Command&, const Arguments&)
{
    UpdateButtonSupport(nullptr, nullptr, nullptr, SW_HIDE);
    // What was entered is what the update read: the file as it stands now.
    DbSnapshot db = ReadLiveDb();
    if (db.unreadable())
        return Fail(UnreadableText(db) + "; the legacy button manager was retired, but no application was entered in "
                                         "the still-image launch list");
    std::vector<std::string> entered;
    for (const auto& r : db.records)
        if (r.AppName[0] != '\0')
            entered.push_back(FieldText(r.AppName, kvb::kAppNameSize));
    Say("button support moved to the still-image service; " + Counted(entered.size(), "registered application") +
        " entered in its launch list" + (entered.empty() ? "" : ":"));
    for (const auto& name : entered)
        Say("  " + Quoted(name));
    return kExitOk;
}

} // namespace kvbreg
