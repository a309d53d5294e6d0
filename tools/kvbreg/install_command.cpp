// SPDX-License-Identifier: MIT
#include "command_runs.h"
#include "kvbreg32.h"
#include "text_out.h"
#include "write_refusal.h"
#include "command_line.h"
#include "program_file.h"
#include "common/ansi_command_line.h"
#include <cstdio>

namespace kvbreg {
namespace {

// Works out the command line that an install is to store and warns about the program it would
// start. CommandLineToStore takes the line as given or builds it from --exe, and returns a
// complaint about text it refuses. WarnAboutProgram looks the program up and writes its doubts to
// stderr; it returns nothing, so a warning by itself refuses nothing.
void Warn(const std::string& text)
{
    std::fputs(("kvbreg install: warning: " + text + "\n").c_str(), stderr);
}

std::string InQuotes(const std::string& text)
{
    return "\"" + text + "\"";
}

// A '?' in the program's path is what a conversion put for a character the code page
// lacks before the tool saw it: the library refuses it, and the tool says why first.
std::string QuestionMarkText(const std::string& line)
{
    if (!kvb::ProgramPathHoldsQuestionMark(line.c_str()))
        return "";
    return "the program's path holds a '?', which no file name holds: a character the ANSI code page cannot hold "
           "was replaced before kvbreg was started; give the path as it is (kvbreg takes wide characters and "
           "stores the path's short (8.3) form) or by its short form";
}

// The command line to store: COMMAND as given, or from --exe PROGRAM [ARGUMENTS...]
// the program's path in quotes and the arguments after it. Returns "" with `line` set,
// or the complaint.
std::string CommandLineToStore(const Arguments& args, std::string& line)
{
    if (!args.hasExe) {
        line = args.operands[1];
        std::string bad = CheckText(line, "COMMAND", kStoredCommandChars);
        return bad.empty() ? QuestionMarkText(line) : bad;
    }
    // The tool adds the quotes; a path never holds one.
    if (args.exe.find('"') != std::string::npos)
        return "PROGRAM holds a double quote, which no path holds: give the path alone, the tool quotes it";
    line = JoinCommandLine(args.exe, args.exeArguments);
    std::string bad = CheckText(line, "the command line \"PROGRAM\" ARGUMENTS...", kStoredCommandChars);
    return bad.empty() ? QuestionMarkText(line) : bad;
}

// One warning line on stderr for each thing wrong with the stored command line's
// program: not there, not a program, a blank in an unquoted path, no folder named.
// None stops the installation: the program may come later in the same setup.
void WarnAboutProgram(const Arguments& args, const std::string& name, const std::string& commandLine)
{
    ProgramFile program = FindProgramFile(commandLine);
    ProgramNames names = ProgramNamesOf(commandLine);
    std::string first = names.candidates.empty() ? commandLine : names.candidates.front();
    // The name a start tries first, as it tries it: without an extension, with ".exe".
    if (first.find('.', first.find_last_of("\\/") + 1) == std::string::npos)
        first += ".exe";
    const std::string unregisters = ": a press would unregister " + InQuotes(name);
    switch (program.state) {
    case ProgramFile::State::Program:
        break;
    case ProgramFile::State::NotProgram:
        Warn(ProgramTrouble(program) + unregisters);
        break;
    case ProgramFile::State::Missing:
        Warn(ProgramTrouble(program) + unregisters +
             (program.wholeLine.empty() ? "" : "; a path that holds blanks goes in quotes (--exe quotes it)"));
        break;
    }
    if (StartsAnotherProgram(program))
        Warn(AnotherProgramText(program));
    else if (program.blankInName)
        Warn("the program's path " + InQuotes(program.named) + " holds a blank and is not in quotes: a program " +
             InQuotes(first) + " put there later would be started instead; quote the path (kvbreg install NAME "
             "--exe PROGRAM [ARGUMENTS...] does)");
    if (!NamesAFolder(program.named)) {
        std::string where = program.state == ProgramFile::State::Missing
                                ? "it is looked for along the search path"
                                : "it was found as " + program.path + " along this program's search path, which "
                                  "may not be the pressing program's";
        Warn(InQuotes(program.named) + " names no folder: " + where +
             "; give the program's full path (kvbreg install NAME --exe \"C:\\Program Files\\App\\app.exe\" "
             "[ARGUMENTS...] quotes it)");
        // "kvbreg install Scan Desk": the name's second word taken for the command line.
        if (!args.hasExe && program.state == ProgramFile::State::Missing && names.candidates.size() == 1)
            Warn("if " + InQuotes(name + " " + commandLine) + " is the application's name, quote it: kvbreg install " +
                 InQuotes(name + " " + commandLine) + " --exe PROGRAM [ARGUMENTS...]");
    }
}

} // namespace

int RunInstall(const Command& self, const Arguments& args)
{
    const std::string& name = args.operands[0];
    std::string command;
    std::string bad = CommandLineToStore(args, command);
    if (!bad.empty())
        return Usage(self, bad);
    UINT message = InstallLaunchApp(name.c_str(), command.c_str());
    DbSnapshot db = ReadLiveDb();
    if (message == 0)
        return Fail(WhyNotStored(db, name) + "; " + Quoted(name) + " was not stored");
    // Stored, as the library says; the file tells which record holds it.
    std::vector<size_t> holding = RecordsNamed(db, name);
    std::string where = holding.empty() ? std::string() : " as record " + std::to_string(holding.front());
    Say("installed " + Quoted(name) + where + ": a press starts " + Printable(command));
    Say("  once it runs and registers its window, a press tells it with " + ButtonMessageText(message));
    WarnAboutProgram(args, name, command);
    return kExitOk;
}

} // namespace kvbreg
