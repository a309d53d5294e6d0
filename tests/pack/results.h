// SPDX-License-Identifier: MIT
// What became of each program the pack's runner ran or skipped, read from GoogleTest's XML
// output, and the two reports made of it: the summary for people, the JUnit file for CI.
#pragma once
#include <string>
#include <vector>

namespace pack {

enum class Outcome { Passed, Failed, Skipped };

struct CaseResult {
    std::string suite;     // GoogleTest's test suite, or "" for the program as a whole
    std::string name;
    Outcome outcome = Outcome::Passed;
    std::string message;   // why it failed or was skipped
    double seconds = 0;
};

struct ProgramResult {
    std::string tree;      // x86, x64 ...
    std::string name;
    Outcome outcome = Outcome::Passed;
    std::string reason;    // a failed or skipped program's reason in one line
    double seconds = 0;
    std::vector<CaseResult> cases;
};

// The cases of GoogleTest's XML output; false when the text holds no test report.
bool ReadGoogleTestXml(const std::string& xml, std::vector<CaseResult>& cases);

// A case's message in one line: GoogleTest's text, then the place it names.
std::string OneLine(const std::string& message);

struct RunFacts {
    std::string pack;        // the pack's name and version
    std::string system;      // the Windows version it ran on
    std::string started;     // local time
    double seconds = 0;
    std::string notSelected; // programs left out by --only
};

std::string Summary(const RunFacts& facts, const std::vector<ProgramResult>& programs);
std::string JUnitXml(const RunFacts& facts, const std::vector<ProgramResult>& programs);

} // namespace pack
