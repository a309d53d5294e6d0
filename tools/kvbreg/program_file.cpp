// SPDX-License-Identifier: MIT
#include "program_file.h"
#include "command_line.h"
#include "text_out.h"
#include <windows.h>

namespace kvbreg {
namespace {

// A file of that name that can be opened for reading: a folder is not one.
bool FindFile(const std::string& name, const char* extension, std::string& found)
{
    char buffer[MAX_PATH];
    DWORD length = SearchPathA(nullptr, name.c_str(), extension, MAX_PATH, buffer, nullptr);
    // On success the length leaves out the closing NUL; when the buffer is too small the call
    // returns the size it needs instead. A value of MAX_PATH or more therefore means the buffer
    // holds no usable path.
    if (length == 0 || length >= MAX_PATH)
        return false;
    // Without FILE_FLAG_BACKUP_SEMANTICS this open fails on a folder, which SearchPathA can return
    // as a match.
    HANDLE file = CreateFileA(buffer, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    found = buffer;
    return true;
}

bool EndsWithNoCase(const std::string& text, const char* end)
{
    size_t n = lstrlenA(end);
    // The size test must come first, or the pointer would start before the text.
    return text.size() >= n && lstrcmpiA(text.c_str() + text.size() - n, end) == 0;
}

bool IsRunnable(const std::string& path)
{
    DWORD type = 0;
    if (GetBinaryTypeA(path.c_str(), &type))
        return true;
    // The system starts a batch file through its command interpreter.
    return EndsWithNoCase(path, ".bat") || EndsWithNoCase(path, ".cmd");
}

} // namespace

ProgramFile FindProgramFile(const std::string& commandLine)
{
    ProgramFile program;
    ProgramNames names = ProgramNamesOf(commandLine);
    program.quoted = names.quoted;
    if (names.candidates.empty())
        return program;
    program.named = names.candidates.front();
    if (names.candidates.size() > 1)
        program.wholeLine = names.candidates.back();
    for (size_t i = 0; i < names.candidates.size(); ++i) {
        const std::string& name = names.candidates[i];
        if (name.empty() || name.size() >= MAX_PATH)
            continue;
        // ".exe" is added only to a name without an extension; the name itself is tried next.
        if (FindFile(name, ".exe", program.path) || FindFile(name, nullptr, program.path)) {
            program.named = name;
            program.blankInName = !names.quoted && name.find_first_of(" \t") != std::string::npos;
            program.state = IsRunnable(program.path) ? ProgramFile::State::Program : ProgramFile::State::NotProgram;
            // A longer part that names a program file as well is the one meant: a folder
            // of the path holds a blank, and a file named like its first part is started.
            std::string longer;
            for (size_t j = names.candidates.size(); j-- > i + 1 && program.meant.empty();) {
                const std::string& other = names.candidates[j];
                if (other.size() < MAX_PATH && other.find_first_of("\\/", name.size()) != std::string::npos &&
                    (FindFile(other, ".exe", longer) || FindFile(other, nullptr, longer)))
                    program.meant = other;
            }
            return program;
        }
    }
    return program;
}

std::string AnotherProgramText(const ProgramFile& program)
{
    return "a press starts " + program.path + ", not \"" + program.meant + "\": the path holds a blank and is not in "
           "quotes, and the system tries each blank in turn; quote the path (kvbreg install NAME --exe PROGRAM "
           "[ARGUMENTS...] does)";
}

std::string RunsInsteadText(const ProgramFile& program, const char* verb)
{
    if (!StartsAnotherProgram(program))
        return "";
    return ", which " + std::string(verb) + " " + Printable(program.path) + ", not \"" + Printable(program.meant) + "\"";
}

// Meant for a program whose state is not Program: the texts after the first test all take it that
// no file was found.
std::string ProgramTrouble(const ProgramFile& program)
{
    if (program.state == ProgramFile::State::NotProgram)
        return program.path + " is not a program";
    if (program.named.empty())
        return "the command line is empty";
    if (!program.wholeLine.empty())
        return "no program file was found, whichever blank ends the program's path (\"" + program.named + "\" to \"" +
               program.wholeLine + "\")";
    return "the program file \"" + program.named + "\" was not found";
}

} // namespace kvbreg
