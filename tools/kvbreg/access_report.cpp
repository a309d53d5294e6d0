// SPDX-License-Identifier: MIT
#include "access_report.h"
#include "commands.h"
#include "text_out.h"

namespace kvbreg {
namespace {

// Compares the live database with this user's VirtualStore copy and words the outcome, for people
// and as JSON. FindShadowCopy reads the copy and works out which names each side lacks; ShadowText
// and AccessJson put that result into words. AccessText is handed access rights that its caller
// has read, while AccessJson reads the rights and looks for the copy itself.
std::vector<std::string> Names(const DbSnapshot& db)
{
    std::vector<std::string> names;
    for (const auto& r : db.records)
        names.push_back(FieldText(r.AppName, kvb::kAppNameSize));
    return names;
}

// The names of `from` that `other` lacks, letter case aside, each once.
std::vector<std::string> Missing(const std::vector<std::string>& from, const std::vector<std::string>& other)
{
    std::vector<std::string> missing;
    auto holds = [](const std::vector<std::string>& list, const std::string& name) {
        for (const auto& n : list)
            if (lstrcmpiA(n.c_str(), name.c_str()) == 0)
                return true;
        return false;
    };
    // Looking in missing as well keeps a repeated name to one entry: "Scan" and "SCAN", both
    // absent from other, give just "Scan", the spelling met first.
    for (const auto& name : from)
        if (!holds(other, name) && !holds(missing, name))
            missing.push_back(name);
    return missing;
}

std::string QuotedList(const std::vector<std::string>& names)
{
    std::string text;
    for (const auto& n : names)
        text += (text.empty() ? "\"" : ", \"") + Printable(n) + "\"";
    return text;
}

std::string JsonList(const std::vector<std::string>& names)
{
    std::string text = "[";
    for (size_t i = 0; i < names.size(); ++i)
        text += (i ? ", " : "") + JsonString(names[i]);
    return text + "]";
}

} // namespace

// A copy counts as present once it could be opened. Otherwise both name lists stay empty, so test
// present before reading anything into them.
ShadowCopy FindShadowCopy(const DbSnapshot& live)
{
    ShadowCopy shadow;
    std::string path = VirtualStorePath(live.path);
    if (path.empty())
        return shadow;
    shadow.copy = ReadDbFile(path);
    shadow.present = shadow.copy.opened;
    if (shadow.present) {
        shadow.onlyInCopy = Missing(Names(shadow.copy), Names(live));
        shadow.onlyInDb = Missing(Names(live), Names(shadow.copy));
    }
    return shadow;
}

// known comes first because everyUserMayWrite tells nothing while the rights could not be read.
// brief shortens the last answer alone.
std::string AccessText(const FileAccess& access, bool brief)
{
    if (!access.known)
        return "whether every user may write it is not known (error " + std::to_string(access.error) + ")";
    if (access.everyUserMayWrite)
        return "every user may read and write it";
    if (brief)
        return "not every user may write it (\"kvbreg check\" says more)";
    return "not every user may write it: a standard user's change is refused, or on Windows Vista and later "
           "goes to that user's own copy; \"kvbreg share\", run elevated, lets every user write it";
}

// Meant for a shadow whose present is true. The counts are each database's own count, while the
// name lists come from the records that were read and hold each name once, so the figures need not
// add up.
std::string ShadowText(const DbSnapshot& live, const ShadowCopy& shadow)
{
    const DbSnapshot& c = shadow.copy;
    std::string text = "a per-user copy shadows it for programs of this user without a manifest: " + c.path + ", " +
                       Counted(c.size, "byte") + ", " + Counted(c.count, "record") + " counted (the database " +
                       (live.opened ? "has " + std::to_string(live.count) : std::string("is missing")) + ")";
    if (!shadow.onlyInCopy.empty())
        text += "; only in the copy: " + QuotedList(shadow.onlyInCopy);
    if (!shadow.onlyInDb.empty())
        text += "; only in the database: " + QuotedList(shadow.onlyInDb);
    if (shadow.onlyInCopy.empty() && shadow.onlyInDb.empty())
        text += "; the same names";
    return text;
}

std::vector<std::string> AccessJson(const DbSnapshot& live)
{
    // null stands for "not known", when the database was not opened or its rights could not be
    // read, so that a script can tell it from a plain false.
    std::string mayWrite = "null";
    if (live.opened) {
        FileAccess access = ReadFileAccess(live.path);
        if (access.known)
            mayWrite = access.everyUserMayWrite ? "true" : "false";
    }
    ShadowCopy shadow = FindShadowCopy(live);
    std::string copy = "null";
    if (shadow.present)
        copy = "{\"path\": " + JsonString(shadow.copy.path) + ", \"size\": " + std::to_string(shadow.copy.size) +
               ", \"recordCount\": " + std::to_string(shadow.copy.count) + ", \"onlyInCopy\": " +
               JsonList(shadow.onlyInCopy) + ", \"onlyInDatabase\": " + JsonList(shadow.onlyInDb) + "}";
    // Each string is one whole member without a comma after it; joining them is left to whoever
    // prints the object.
    return {"\"everyUserMayWrite\": " + mayWrite, "\"virtualStoreCopy\": " + copy};
}

bool SayShadowCopy(const DbSnapshot& db)
{
    ShadowCopy shadow = FindShadowCopy(db);
    if (shadow.present)
        Say(ShadowText(db, shadow));
    return shadow.present;
}

} // namespace kvbreg
