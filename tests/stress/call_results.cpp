// SPDX-License-Identifier: MIT
#include "stress/call_results.h"
#include "stress/db_images.h"
#include "support/files.h"
#include <cstdio>
#include <cstdlib>
#include <map>

namespace kt {
namespace {

// Carries call results between processes as text lines and holds the final file against them.
// Writer and reader share one line layout, and the kind words spelled here are spelled again in
// the reader, so a change to one must be matched in the other. The check counts how often each
// name occurs in the parsed file, then compares that with what the calls reported.
const char* KindWord(CallKind kind)
{
    return kind == CallKind::Install ? "install" : "remove";
}

// The names of one kind of disagreement, the first few of them written out.
class Finding {
public:
    // Keeps the pointer, not a copy, so the text must outlive the object, as string literals do.
    explicit Finding(const char* what) : what_(what) {}
    void Add(const std::string& name, int times)
    {
        // Counting goes on after the fifth name: with seven, the line starts with 7, lists five
        // and ends in an ellipsis.
        if (++count_ <= 5)
            names_ += (count_ > 1 ? ", \"" : " \"") + name + "\" x" + std::to_string(times);
    }
    void Into(std::vector<std::string>& lines) const
    {
        if (count_)
            lines.push_back(std::to_string(count_) + " " + what_ + ":" + names_ + (count_ > 5 ? ", ..." : ""));
    }
private:
    const char* what_;
    int count_ = 0;
    std::string names_;
};

} // namespace

std::string CallLine(const CallResult& call)
{
    // Nothing is escaped, so a name must not hold a line break: the reader takes each line as one
    // call.
    return std::string(KindWord(call.kind)) + " " + (call.ok ? "1" : "0") + " " + std::to_string(call.ms) + " " +
           call.name;
}

bool WriteCallResults(const std::string& path, const std::vector<CallResult>& calls)
{
    FILE* out = std::fopen(path.c_str(), "w");
    if (!out)
        return false;
    for (const auto& call : calls)
        std::fprintf(out, "%s\n", CallLine(call).c_str());
    // Buffered text may be written only at the close, so a failed write can first show here.
    return std::fclose(out) == 0;
}

// An empty file succeeds and adds nothing. When a bad line makes this return false, the calls from
// the lines before it stay in the vector.
bool ReadCallResults(const std::string& path, std::vector<CallResult>& calls)
{
    if (!FileExists(path))
        return false;
    for (const auto& line : ReadLines(path)) {
        char kind[16];
        int ok = 0, used = 0;
        unsigned long ms = 0;
        // %n is not counted among the 3 conversions. For "install 1 1234 Scan Desk" it gives 15,
        // where the name starts.
        if (std::sscanf(line.c_str(), "%15s %d %lu %n", kind, &ok, &ms, &used) != 3 || used == 0)
            return false;
        CallResult call;
        std::string k = kind;
        if (k != "install" && k != "remove")
            return false;
        call.kind = k == "install" ? CallKind::Install : CallKind::Remove;
        call.ok = ok != 0;
        call.ms = static_cast<DWORD>(ms);
        call.name = line.substr(static_cast<size_t>(used));
        calls.push_back(call);
    }
    return true;
}

std::vector<std::string> Disagreements(const Bytes& file, const std::vector<std::string>& untouched,
                                       const std::vector<CallResult>& calls)
{
    std::vector<std::string> lines;
    // A wrong length does not stop the checks below. A count of 3 calls for 1480 bytes; a file too
    // short for a header is shown with count 0, as reading the field could run past its end.
    if (!LengthMatchesCount(file))
        lines.push_back("the file's length " + std::to_string(file.size()) + " is not 280 + 400 x its count " +
                        std::to_string(file.size() >= kHeader ? Word(file, kOffCount) : 0));
    std::map<std::string, int> held;
    for (const auto& record : Parse(file).records)
        ++held[record.name];
    auto timesHeld = [&](const std::string& name) {
        auto it = held.find(name);
        return it == held.end() ? 0 : it->second;
    };
    Finding lostInstall("installs that said stored, not in the file exactly once"),
        strayInstall("installs that said failed, whose name is in the file"),
        keptRemoval("removals that said removed, whose name is still in the file"),
        lostRemoval("removals that said failed, whose name is not in the file exactly once"),
        lostUntouched("records no call named, not in the file exactly once"),
        stranger("records of a name no call stored and the starting file did not hold");
    std::map<std::string, bool> accounted;
    for (const auto& call : calls) {
        int times = timesHeld(call.name);
        // Marked whatever the result, so a failed install that left its record is reported as that
        // and not again as a stranger.
        accounted[call.name] = true;
        if (call.kind == CallKind::Install && call.ok && times != 1)
            lostInstall.Add(call.name, times);
        if (call.kind == CallKind::Install && !call.ok && times != 0)
            strayInstall.Add(call.name, times);
        if (call.kind == CallKind::Remove && call.ok && times != 0)
            keptRemoval.Add(call.name, times);
        if (call.kind == CallKind::Remove && !call.ok && times != 1)
            lostRemoval.Add(call.name, times);
    }
    for (const auto& name : untouched) {
        accounted[name] = true;
        if (timesHeld(name) != 1)
            lostUntouched.Add(name, timesHeld(name));
    }
    for (const auto& entry : held)
        if (!accounted.count(entry.first))
            stranger.Add(entry.first, entry.second);
    // The order here is the order of the lines; a finding without names adds none.
    for (const Finding* f : {&lostInstall, &strayInstall, &keptRemoval, &lostRemoval, &lostUntouched, &stranger})
        f->Into(lines);
    return lines;
}

std::string CallSummary(const std::vector<CallResult>& calls)
{
    std::string summary;
    for (CallKind kind : {CallKind::Install, CallKind::Remove}) {
        int made = 0, done = 0;
        DWORD longest = 0;
        for (const auto& call : calls)
            if (call.kind == kind) {
                ++made;
                done += call.ok;
                longest = call.ms > longest ? call.ms : longest;
            }
        // Both kinds appear even when one has no calls: "0 remove calls, 0 done, the longest 0
        // ms".
        summary += (summary.empty() ? "" : "; ") + std::to_string(made) + " " + KindWord(kind) + " calls, " +
                   std::to_string(done) + " done, the longest " + std::to_string(longest) + " ms";
    }
    return summary;
}

} // namespace kt
