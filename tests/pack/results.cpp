// SPDX-License-Identifier: MIT
#include "results.h"
#include "text.h"
#include <cstdio>
#include <cstdlib>

namespace pack {

namespace {

// The value of attribute `name` within one start tag, unescaped; "" when it is missing.
std::string Attribute(const std::string& tag, const std::string& name)
{
    // The leading space keeps `name` from matching inside `classname`: in `classname="A" name="B"`
    // the search for ` name="` finds B.
    const std::string key = " " + name + "=\"";
    size_t at = tag.find(key);
    if (at == std::string::npos)
        return "";
    at += key.size();
    // The value ends at the next quote, so a quote inside it has to be escaped in the XML. A
    // missing closing quote gives an empty result, like a missing attribute.
    size_t end = tag.find('"', at);
    return end == std::string::npos ? "" : XmlUnescape(tag.substr(at, end - at));
}

std::string FirstLine(const std::string& text)
{
    // Without a line break `find` returns npos and the whole text is taken. Stripping the carriage
    // return below makes Windows line ends work as well.
    std::string line = text.substr(0, text.find('\n'));
    while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    return line;
}

std::string Seconds(double s)
{
    char text[32];
    // One decimal, rounded: 1.26 becomes "1.3" and 0.04 becomes "0.0".
    std::snprintf(text, sizeof text, "%.1f", s);
    return text;
}

const char* Word(Outcome o)
{
    return o == Outcome::Passed ? "PASS" : o == Outcome::Failed ? "FAIL" : "SKIP";
}

} // namespace

// A GoogleTest message in one line: its lines of text, then where it was raised
// (GoogleTest puts "FILE:LINE" on a line of its own first).
std::string OneLine(const std::string& message)
{
    const std::string first = FirstLine(message);
    // The last colon is used because a Windows path has one after its drive letter. In
    // "C:\t.cpp:12" the digits after the last colon mark a place, while "Expected: x" does not
    // qualify.
    size_t colon = first.find_last_of(':');
    bool place = colon != std::string::npos && colon + 1 < first.size() &&
                 first.find_first_not_of("0123456789", colon + 1) == std::string::npos;
    size_t next = message.find('\n');
    // Without a place in front, or with nothing after it, the first line is the result and any
    // later lines are dropped.
    if (!place || next == std::string::npos)
        return first;
    // The lines of text joined, their indentation dropped, within a line's length.
    std::string text;
    // For "t.cpp:12", "Value of: x" and "  Actual: 3" on three lines the result is "Value of: x /
    // Actual: 3 (t.cpp:12)".
    for (const std::string& raw : Split(message.substr(next + 1), '\n')) {
        std::string line = FirstLine(raw);
        line.erase(0, line.find_first_not_of(' '));
        if (!line.empty())
            text += (text.empty() ? "" : " / ") + line;
    }
    // 297 bytes and three dots make 300. The place is added afterwards, so shortening never cuts
    // it off.
    if (text.size() > 300)
        text = text.substr(0, 297) + "...";
    return text.empty() ? first : text + " (" + first + ")";
}

bool ReadGoogleTestXml(const std::string& xml, std::vector<CaseResult>& cases)
{
    // The checks here and below return false for output that is not a result file or breaks off
    // inside a case. Results are appended to `cases`, and those read before a break stay there.
    if (xml.find("<testsuites") == std::string::npos)
        return false;
    size_t at = 0;
    for (;;) {
        at = xml.find("<testcase ", at);
        if (at == std::string::npos)
            return true;
        // The first '>' is taken as the end of the tag, so attribute values must have theirs
        // escaped.
        size_t tagEnd = xml.find('>', at);
        if (tagEnd == std::string::npos)
            return false;
        const std::string tag = xml.substr(at, tagEnd - at);
        // `tag` stops before the '>', so a self-closing case ends in '/'. It has no body, and
        // searching for its end tag would run into a later case.
        const bool empty = tag.back() == '/';
        size_t bodyEnd = empty ? tagEnd : xml.find("</testcase>", tagEnd);
        if (bodyEnd == std::string::npos)
            return false;
        const std::string body = empty ? std::string() : xml.substr(tagEnd + 1, bodyEnd - tagEnd - 1);
        CaseResult c;
        c.suite = Attribute(tag, "classname");
        c.name = Attribute(tag, "name");
        c.seconds = std::atof(Attribute(tag, "time").c_str());
        const std::string status = Attribute(tag, "status");
        const std::string result = Attribute(tag, "result");
        size_t failure = body.find("<failure");
        size_t skipped = body.find("<skipped");
        // Failure is tested before skipping, so a case with both elements counts as failed. The
        // message comes from its first failure element.
        if (failure != std::string::npos) {
            c.outcome = Outcome::Failed;
            c.message = Attribute(body.substr(failure, body.find('>', failure) - failure), "message");
        } else if (skipped != std::string::npos || result == "skipped" || status == "notrun" ||
                   result == "suppressed") {
            // A case can be skipped without a skipped element, judging by its attributes alone. It
            // then gets a default message, so that the report has a reason to show.
            c.outcome = Outcome::Skipped;
            if (skipped != std::string::npos)
                c.message = Attribute(body.substr(skipped, body.find('>', skipped) - skipped), "message");
            if (c.message.empty())
                c.message = status == "notrun" ? "disabled" : "skipped";
        }
        cases.push_back(c);
        // The search goes on from the end of this case, past anything in its body.
        at = bodyEnd;
    }
}

std::string Summary(const RunFacts& facts, const std::vector<ProgramResult>& programs)
{
    // Outcome values serve as indexes and are printed as passed, failed, skipped, so the
    // enumeration has to number them 0, 1 and 2 in that order.
    size_t counts[3] = {}, caseCounts[3] = {};
    for (const ProgramResult& p : programs) {
        ++counts[static_cast<int>(p.outcome)];
        for (const CaseResult& c : p.cases)
            ++caseCounts[static_cast<int>(c.outcome)];
    }
    std::string out;
    out += facts.pack + " on " + facts.system + ", started " + facts.started + ", " + Seconds(facts.seconds) +
           " s\n";
    out += "programs: " + std::to_string(counts[0]) + " passed, " + std::to_string(counts[1]) + " failed, " +
           std::to_string(counts[2]) + " skipped; tests: " + std::to_string(caseCounts[0]) + " passed, " +
           std::to_string(caseCounts[1]) + " failed, " + std::to_string(caseCounts[2]) + " skipped\n";
    if (!facts.notSelected.empty())
        out += "not selected (--only): " + facts.notSelected + "\n";
    out += "\n== programs\n";
    for (const ProgramResult& p : programs) {
        out += std::string(Word(p.outcome)) + "  " + p.tree + "/" + p.name;
        // A skipped program gets no running time, but its reason still follows.
        if (p.outcome != Outcome::Skipped)
            out += " (" + Seconds(p.seconds) + " s)";
        if (!p.reason.empty())
            out += ": " + p.reason;
        out += "\n";
    }
    out += "\n== failed\n";
    for (const ProgramResult& p : programs)
        for (const CaseResult& c : p.cases)
            if (c.outcome == Outcome::Failed)
                out += p.tree + "/" + p.name + "  " + (c.suite.empty() ? c.name : c.suite + "." + c.name) + ": " +
                       OneLine(c.message) + "\n";
    out += "\n== skipped, with the reason\n";
    for (const ProgramResult& p : programs) {
        if (p.outcome == Outcome::Skipped) {
            out += p.tree + "/" + p.name + ": " + p.reason + "\n";
            // A program skipped as a whole is listed once with its reason; its cases, if it has
            // some, are not listed below it.
            continue;
        }
        for (const CaseResult& c : p.cases)
            if (c.outcome == Outcome::Skipped)
                out += p.tree + "/" + p.name + "  " + c.suite + "." + c.name + ": " + OneLine(c.message) + "\n";
    }
    out += "\n== passed\n";
    for (const ProgramResult& p : programs)
        for (const CaseResult& c : p.cases)
            if (c.outcome == Outcome::Passed)
                out += p.tree + "/" + p.name + "  " + c.suite + "." + c.name + "\n";
    return out;
}

std::string JUnitXml(const RunFacts& facts, const std::vector<ProgramResult>& programs)
{
    size_t tests = 0, failures = 0, skipped = 0;
    std::string suites;
    for (const ProgramResult& p : programs) {
        size_t t = 0, f = 0, s = 0;
        std::string cases;
        std::vector<CaseResult> all = p.cases;
        // A program skipped as a whole is one skipped case, so that CI shows its reason.
        if (all.empty() && p.outcome == Outcome::Skipped) {
            // This local hides the running total of the same name inside the block; the total is
            // increased further down, after the cases are counted.
            CaseResult skipped;
            skipped.name = "(program)";
            skipped.outcome = Outcome::Skipped;
            skipped.message = p.reason;
            all.push_back(skipped);
        }
        for (const CaseResult& c : all) {
            ++t;
            // The comparison adds 1 when true and 0 when false.
            f += c.outcome == Outcome::Failed;
            s += c.outcome == Outcome::Skipped;
            // Tree and program come first so that equal suite names in different programs stay
            // apart. With no suite, as for "(program)", the trailing dot is left out.
            const std::string suite = p.tree + "." + p.name + (c.suite.empty() ? "" : "." + c.suite);
            cases += "    <testcase classname=\"" + XmlEscape(suite) + "\" name=\"" + XmlEscape(c.name) +
                     "\" time=\"" + Seconds(c.seconds) + "\"";
            if (c.outcome == Outcome::Passed) {
                cases += "/>\n";
                continue;
            }
            // The attribute carries the one-line form for lists, the element's text the full
            // message. Both are escaped, since messages may contain quotes and angle brackets.
            cases += ">\n      <" + std::string(c.outcome == Outcome::Failed ? "failure" : "skipped") +
                     " message=\"" + XmlEscape(OneLine(c.message)) + "\">" +
                     XmlEscape(c.message) + "</" + (c.outcome == Outcome::Failed ? "failure" : "skipped") +
                     ">\n    </testcase>\n";
        }
        tests += t;
        failures += f;
        skipped += s;
        // The opening tag states the counts, so the cases were collected in their own string first
        // and are inserted after it. The root element below is built in the same way from the
        // totals.
        suites += "  <testsuite name=\"" + XmlEscape(p.tree + "/" + p.name) + "\" tests=\"" + std::to_string(t) +
                  "\" failures=\"" + std::to_string(f) + "\" errors=\"0\" skipped=\"" + std::to_string(s) +
                  "\" time=\"" + Seconds(p.seconds) + "\">\n" + cases + "  </testsuite>\n";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"" + XmlEscape(facts.pack + " on " +
           facts.system) + "\" tests=\"" + std::to_string(tests) + "\" failures=\"" + std::to_string(failures) +
           "\" errors=\"0\" skipped=\"" + std::to_string(skipped) + "\" time=\"" + Seconds(facts.seconds) + "\">\n" +
           suites + "</testsuites>\n";
}

} // namespace pack
