// SPDX-License-Identifier: MIT
#include "listing.h"
#include "write_refusal.h"
#include "regdb/fieldtext.h"
#include "text_out.h"
#include <algorithm>
#include <cstdio>

namespace kvbreg {
namespace {

// Writes a DbSnapshot to standard output in three shapes: a table, JSON, or the records of one
// name in full. Records and preferences come from the snapshot, but whether a window is alive is
// asked of Windows while printing, so two listings of one snapshot can differ there. Selections
// are passed around as indexes into db.records, which keeps the number shown equal to the record's
// place. Text for people goes through Printable and text for scripts through JsonString.
constexpr size_t kWidestNameColumn = 40;

std::string Name(const kvb::RegistryRecord& r)
{
    return FieldText(r.AppName, kvb::kAppNameSize);
}

std::string CommandLine(const kvb::RegistryRecord& r)
{
    return FieldText(r.AppPath, kvb::kAppPathSize);
}

std::string WindowText(DWORD value)
{
    if (value == 0)
        return "none";
    return Hex(value) + (IsLiveWindow(value) ? " (a live window)" : " (no longer a window)");
}

// -1 stands for no default. With three records, 2 gives "2 (" and that record's name, while 3 or
// -2 gives "(no such record)", so a stale index is shown instead of being used to read past the
// end.
std::string DefaultText(const DbSnapshot& db)
{
    int index = db.prefs.DefaultApp;
    if (index == -1)
        return "none";
    std::string text = std::to_string(index);
    if (index >= 0 && static_cast<size_t>(index) < db.records.size())
        text += " (" + Printable(Name(db.records[index])) + ")";
    else
        text += " (no such record)";
    return text;
}

// fputs and not printf: names and command lines may hold a % that a format string would act on.
void Line(const std::string& text)
{
    std::fputs(text.c_str(), stdout);
    std::fputc('\n', stdout);
}

// Pads but never cuts: text that is already as wide as the column comes back whole.
std::string Pad(const std::string& text, size_t width)
{
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// "database", "state", and for a file that cannot be read its error and the reason in words.
void StateMembers(const DbSnapshot& db)
{
    Line("  \"database\": " + JsonString(db.path) + ",");
    Line("  \"state\": \"" + StateWord(db) + "\",");
    if (db.unreadable()) {
        Line("  \"error\": " + std::to_string(db.error) + ",");
        Line("  \"trouble\": " + JsonString(UnreadableText(db)) + ",");
    }
}

// The window is written as a decimal number, since JSON has no hexadecimal form; 0 means none and
// gives windowAlive false.
std::string RecordJson(const DbSnapshot& db, size_t i)
{
    const kvb::RegistryRecord& r = db.records[i];
    return "{\"index\": " + std::to_string(i) + ", \"name\": " + JsonString(Name(r)) +
           ", \"commandLine\": " + JsonString(CommandLine(r)) + ", \"window\": " + std::to_string(r.AppWnd) +
           ", \"windowAlive\": " + (IsLiveWindow(r.AppWnd) ? "true" : "false") +
           ", \"newFlag\": " + std::to_string(r.NewFlag) + "}";
}

// Ends without a comma after the list, so this must be the last member of the object. An empty
// selection closes its brackets on the one line.
void Applications(const DbSnapshot& db, const std::vector<size_t>& indexes)
{
    Line(indexes.empty() ? "  \"applications\": []" : "  \"applications\": [");
    for (size_t n = 0; n < indexes.size(); ++n)
        Line("    " + RecordJson(db, indexes[n]) + (n + 1 < indexes.size() ? "," : ""));
    if (!indexes.empty())
        Line("  ]");
}

} // namespace

// Windows reuses handles: true means that some window has this handle now, not that it still
// belongs to the application.
bool IsLiveWindow(DWORD value)
{
    return value != 0 && IsWindow(kvb::StoredWindow(value));
}

std::string UnreadableText(const DbSnapshot& db)
{
    if (db.path.empty())
        return "the Windows directory gives no usable path for the database";
    if (db.missing())
        return "there is no database at " + db.path;
    return "cannot open " + db.path + " (" + RefusalText(db.error) + ")";
}

void PrintTable(const DbSnapshot& db)
{
    Line(db.path + ": " + Counted(db.count, "application"));
    Line("polling " + std::string(db.prefs.PollingState ? "on" : "off") + "; default application " +
         DefaultText(db) + "; launch pending " + (db.prefs.LaunchPending ? "yes" : "no") + "; last launched \"" +
         Printable(FieldText(db.prefs.LaunchAppPath, kvb::kAppPathSize)) + "\"");
    if (db.records.empty())
        return;
    // 4 is the length of the heading "Name", the least the column can be. A longest name of 25
    // makes it 25, one of 60 is held to 40; two blanks are added when printing.
    size_t nameWidth = 4;
    for (const auto& r : db.records)
        nameWidth = std::max(nameWidth, std::min(Name(r).size(), kWidestNameColumn));
    Line("");
    Line(Pad("#", 6) + Pad("Name", nameWidth + 2) + Pad("Window", 12) + "Command line");
    for (size_t i = 0; i < db.records.size(); ++i) {
        const kvb::RegistryRecord& r = db.records[i];
        // "-" is no window stored; a "?" after the handle marks one that is no longer a window.
        std::string window = r.AppWnd == 0 ? "-" : Hex(r.AppWnd) + (IsLiveWindow(r.AppWnd) ? "" : "?");
        Line(Pad(std::to_string(i), 6) + Pad(Printable(Name(r)), nameWidth + 2) + Pad(window, 12) +
             Printable(CommandLine(r)));
    }
    // Goes to stderr so that redirected output holds the table alone.
    if (FitOfLength(db) == LengthFit::Damaged)
        std::fputs("kvbreg: the file's length does not match its count; \"kvbreg check\" says more\n", stderr);
}

std::string StateWord(const DbSnapshot& db)
{
    if (db.path.empty())
        return "noPath";
    if (db.missing())
        return "missing";
    return db.opened ? "usable" : "unreadable";
}

// "applications" is present in every state, empty when the file was not opened, so a script can
// read it without checking first. The preferences appear only for an opened file.
void PrintJson(const DbSnapshot& db, const std::vector<std::string>& extra)
{
    Line("{");
    StateMembers(db);
    // Each extra member gets its comma here, so it must come without one; another member follows
    // in both branches below.
    for (const auto& member : extra)
        Line("  " + member + ",");
    if (!db.opened) {
        Line(std::string("  \"exists\": ") + (db.missing() || db.path.empty() ? "false" : "true") + ",");
        Line("  \"applications\": []");
        Line("}");
        return;
    }
    Line("  \"exists\": true,");
    Line("  \"size\": " + std::to_string(db.size) + ",");
    Line("  \"recordCount\": " + std::to_string(db.count) + ",");
    Line("  \"pollingState\": " + std::to_string(db.prefs.PollingState) + ",");
    Line("  \"defaultApp\": " + std::to_string(db.prefs.DefaultApp) + ",");
    Line("  \"firstTimeFlag\": " + std::to_string(db.prefs.FirstTimeFlag) + ",");
    Line("  \"launchPending\": " + std::to_string(db.prefs.LaunchPending) + ",");
    Line("  \"launchAppPath\": " + JsonString(FieldText(db.prefs.LaunchAppPath, kvb::kAppPathSize)) + ",");
    std::vector<size_t> all(db.records.size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = i;
    Applications(db, all);
    Line("}");
}

size_t PrintRecordsNamedJson(const DbSnapshot& db, const std::string& name)
{
    std::vector<size_t> found = RecordsNamed(db, name);
    Line("{");
    StateMembers(db);
    Line("  \"name\": " + JsonString(name) + ",");
    if (db.opened)
        Line("  \"defaultApp\": " + std::to_string(db.prefs.DefaultApp) + ",");
    Applications(db, found);
    Line("}");
    return found.size();
}

int PrintRecordsNamed(const DbSnapshot& db, const std::string& name)
{
    int shown = 0;
    for (size_t i : RecordsNamed(db, name)) {
        const kvb::RegistryRecord& r = db.records[i];
        if (shown++)
            Line("");
        bool isDefault = db.prefs.DefaultApp >= 0 && static_cast<size_t>(db.prefs.DefaultApp) == i;
        Line(Printable(Name(r)));
        Line("  record        " + std::to_string(i) + (isDefault ? " (the default application)" : ""));
        Line("  command line  " + Printable(CommandLine(r)));
        Line("  window        " + WindowText(r.AppWnd));
        Line("  new flag      " + std::to_string(r.NewFlag));
    }
    return shown;
}

} // namespace kvbreg
