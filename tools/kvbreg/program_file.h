// SPDX-License-Identifier: MIT
// The program file a press would start for a stored command line, found the way WinExec
// finds it, so that a registration whose program is gone shows before a press
// unregisters it.
#pragma once
#include <string>

namespace kvbreg {

struct ProgramFile {
    enum class State { Program, NotProgram, Missing };
    State state = State::Missing;
    bool quoted = false;
    // The program as the command line names it: the text in quotes, the leading part
    // that named the file found, or (when none did) the first word.
    std::string named;
    std::string path;         // the file found, in full; empty when Missing
    std::string wholeLine;    // unquoted, with a blank: the last name tried, the whole line
    bool blankInName = false; // unquoted, and the name of the file found holds a blank
    // Unquoted: a longer leading part that names a file too, which the command line most
    // likely means; the system starts `path` instead. Empty when there is none.
    std::string meant;
};

// Looks up the program's name as the system does for a start by command line: in quotes
// the name alone, unquoted each leading part up to a blank until one names a file; a
// name without an extension is tried with ".exe" first; one without a folder is looked
// for along this process's search path (its own folder, the current one, the system
// folders, PATH), which is also where the pressing program looks. A file found is a
// program when the system can run it: an executable image, or a batch file.
ProgramFile FindProgramFile(const std::string& commandLine);

// Whether a press would start another program than the whole unquoted path the command
// line gives (ProgramFile::meant).
inline bool StartsAnotherProgram(const ProgramFile& program)
{
    return program.state != ProgramFile::State::Missing && !program.meant.empty();
}

// "a press starts C:\Apps\Scan.exe, not \"C:\Apps\Scan Tool\app.exe\": ...", for one
// that StartsAnotherProgram.
std::string AnotherProgramText(const ProgramFile& program);

// ", which runs C:\Apps\Scan.exe, not \"C:\Apps\Scan Tool\app.exe\"" (`verb` "runs" or
// "ran") for one that StartsAnotherProgram, else "".
std::string RunsInsteadText(const ProgramFile& program, const char* verb);

// "the program file X was not found" (unquoted with blanks: whichever blank ends it) or
// "X is not a program", for a registration whose program is not Program.
std::string ProgramTrouble(const ProgramFile& program);

} // namespace kvbreg
