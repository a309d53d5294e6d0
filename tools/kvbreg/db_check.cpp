// SPDX-License-Identifier: MIT
#include "db_check.h"
#include "regdb/fieldtext.h"
#include "text_out.h"
#include <algorithm>

namespace kvbreg {
namespace {

// Turns a database snapshot into lines of text about what is wrong or worth noting in it.
// FindProblems passes one list through the checks of length, text fields, default application,
// empty names and duplicate names, and each check appends its own lines, so the order of the calls
// is the order of the report. FindNotes stands apart and tells of whole records past the count.
// The snapshot is only read, and bad content becomes a line of text rather than an error.
std::string Num(unsigned long long n)
{
    return std::to_string(n);
}

void CheckLength(const DbSnapshot& db, std::vector<std::string>& problems)
{
    // A file that ends inside the header gets this one line; the comparison with the count below
    // would add nothing to it.
    if (db.size < kvb::kRecordsOffset) {
        problems.push_back("the file is " + Num(db.size) + " bytes long, shorter than the " +
                           Num(kvb::kRecordsOffset) + "-byte header");
        return;
    }
    // Whole records past the count are what a writer left there: a note, not damage.
    if (FitOfLength(db) != LengthFit::Damaged)
        return;
    // The offset of the record numbered count is where the last counted record ends, so it is also
    // the length the file must have.
    unsigned long long need = kvb::RecordOffset(db.count);
    std::string text = "the file is " + Num(db.size) + " bytes long, but its count of " +
                       Counted(db.count, "record") + " needs " + Num(need) + " bytes";
    // The sizes are unsigned: the surplus is worked out only in the branch where size is at least
    // need, so the subtraction cannot wrap.
    if (db.size < need)
        text += " (only " + Counted(db.records.size(), "whole record") +
                (db.records.size() == 1 ? " is there)" : " are there)");
    else
        text += " (" + Counted(db.size - need, "byte") + " more than the count covers)";
    problems.push_back(text);
}

void CheckTextFields(const DbSnapshot& db, std::vector<std::string>& problems)
{
    // A field length equal to the field's size means no NUL was found in it. The sizes 260 and 128
    // are written out in the messages and must follow the constants if those change.
    if (db.HasWholeHeader() && kvb::FieldLength(db.prefs.LaunchAppPath, kvb::kAppPathSize) == kvb::kAppPathSize)
        problems.push_back("Preferences: LaunchAppPath fills its 260 bytes without an ending NUL");
    for (size_t i = 0; i < db.records.size(); ++i) {
        const kvb::RegistryRecord& r = db.records[i];
        if (kvb::FieldLength(r.AppName, kvb::kAppNameSize) == kvb::kAppNameSize)
            problems.push_back("record " + Num(i) + ": the name fills its 128 bytes without an ending NUL");
        if (kvb::FieldLength(r.AppPath, kvb::kAppPathSize) == kvb::kAppPathSize)
            problems.push_back("record " + Num(i) + ": the command line fills its 260 bytes without an ending NUL");
    }
}

void CheckDefaultApp(const DbSnapshot& db, std::vector<std::string>& problems)
{
    // Only the bytes up to the end of DefaultApp have to be there, so the index is still checked
    // in a file whose header is cut off further on.
    if (db.bytes.size() < kvb::kPreferencesOffset + offsetof(kvb::Preferences, DefaultApp) + sizeof(SHORT))
        return;   // the short file is reported already
    int index = db.prefs.DefaultApp;
    // The index is held against the header's count, not the records actually read. With a count of
    // 3, the values -1, 0, 1 and 2 pass, while 3 and -2 are reported.
    if (index == -1 || (index >= 0 && index < db.count))
        return;
    // With no records there is no last one to name, and count - 1u would wrap round to a huge
    // number.
    if (db.count == 0)
        problems.push_back("DefaultApp is " + std::to_string(index) + " with no records (none is -1)");
    else
        problems.push_back("DefaultApp is " + std::to_string(index) + ", outside the records 0 to " +
                           Num(db.count - 1u) + " (none is -1); the next registration resets an index past "
                           "the end to 0");
}

// Joins the numbers as a sentence would: 0, 2 and 5 become "0, 2 and 5", and two numbers get only
// the "and".
std::string IndexList(const std::vector<size_t>& indexes)
{
    std::string text;
    for (size_t i = 0; i < indexes.size(); ++i) {
        if (i)
            text += i + 1 == indexes.size() ? " and " : ", ";
        text += Num(indexes[i]);
    }
    return text;
}

// Records are found by name without regard to letter case, the way the platform
// compares ANSI text; records whose names are equal that way act as one.
void CheckDuplicateNames(const DbSnapshot& db, std::vector<std::string>& problems)
{
    std::vector<std::string> names;
    names.reserve(db.records.size());
    for (const auto& r : db.records)
        names.push_back(FieldText(r.AppName, kvb::kAppNameSize));
    // Positions are sorted instead of the names, so that each name can still be traced to its
    // record number.
    std::vector<size_t> order(names.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // A merge sort stays inside the array whatever the comparison answers.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return lstrcmpiA(names[a].c_str(), names[b].c_str()) < 0; });
    std::vector<std::vector<size_t>> groups;
    // Equal names are now neighbours, so each run from i up to j is one name. For "Scan", "Copy",
    // "SCAN" the order is 1, 0, 2: "Copy" is a run of one and is passed over, and records 0 and 2
    // form a group.
    for (size_t i = 0; i < order.size();) {
        size_t j = i + 1;
        while (j < order.size() && lstrcmpiA(names[order[i]].c_str(), names[order[j]].c_str()) == 0)
            ++j;
        if (j - i > 1) {
            std::vector<size_t> group(order.begin() + i, order.begin() + j);
            // Ascending order makes group[0] the lowest record, whose spelling the message quotes
            // as the shared name.
            std::sort(group.begin(), group.end());
            groups.push_back(group);
        }
        i = j;
    }
    // The groups were found in the order of their names; no record is in two of them, so comparing
    // first members puts them in record order.
    std::sort(groups.begin(), groups.end());
    for (const auto& group : groups) {
        // Spelled otherwise, the names look like two applications; they are one.
        std::vector<std::string> spellings = {names[group[0]]};
        // Gathers each differing spelling once, by exact comparison: "Scan", "SCAN", "Scan" adds
        // only "SCAN".
        std::string others;
        for (size_t index : group)
            if (std::find(spellings.begin(), spellings.end(), names[index]) == spellings.end()) {
                spellings.push_back(names[index]);
                others += (others.empty() ? " \"" : ", \"") + names[index] + "\"";
            }
        problems.push_back("records " + IndexList(group) + " share the name \"" + names[group[0]] +
                           "\" (letter case aside" + (others.empty() ? "" : ": also spelled" + others) +
                           "): they are updated and removed together, and a press by name goes to the first");
    }
}

// An empty name is no application's: no setup step or press names it.
void CheckEmptyNames(const DbSnapshot& db, std::vector<std::string>& problems)
{
    for (size_t i = 0; i < db.records.size(); ++i)
        if (db.records[i].AppName[0] == '\0')
            problems.push_back("record " + Num(i) + " has an empty name: no application installs or removes it by "
                               "name");
}

} // namespace

// Rests on the same FitOfLength answer as CheckLength, which reports only Damaged, so surplus
// whole records are told here as a note.
std::vector<std::string> FindNotes(const DbSnapshot& db)
{
    std::vector<std::string> notes;
    if (FitOfLength(db) == LengthFit::StaleRecords) {
        unsigned long long stale = StaleRecords(db);
        notes.push_back("the file holds " + Counted(stale, "whole record") + " past its count of " + Num(db.count) +
                        " (" + Counted(stale * kvb::kRecordSize, "byte") +
                        "): harmless, trimmed by the next change");
    }
    return notes;
}

// CheckLength goes first because CheckDefaultApp stays silent on a short file, counting on that
// line being there. The later checks run even when the length is wrong, since they walk the
// records read and not the count.
std::vector<std::string> FindProblems(const DbSnapshot& db)
{
    std::vector<std::string> problems;
    CheckLength(db, problems);
    CheckTextFields(db, problems);
    CheckDefaultApp(db, problems);
    CheckEmptyNames(db, problems);
    CheckDuplicateNames(db, problems);
    return problems;
}

} // namespace kvbreg
