// SPDX-License-Identifier: MIT
// A command line for the records from wide text: converted exactly, or with its program's
// path by the path's short (8.3) form, which holds only characters the ANSI code page has
// and which WinExec starts as it would the long one. Arguments have no such second form:
// one that does not convert refuses the command line.
#pragma once
#include <windows.h>

namespace kvb {

enum class CommandLineFit {
    Exact,        // every character converts
    ShortForm,    // the program's path by its short form, the rest exactly
    Arguments,    // the text after the program's path does not convert
    NoShortForm,  // the program's path does not convert, and it has no short form (or none that does)
    TooLong,      // longer than any process's command line (32,767 characters)
};

class AnsiCommandLine {
public:
    explicit AnsiCommandLine(LPCWSTR wide);
    ~AnsiCommandLine();
    AnsiCommandLine(const AnsiCommandLine&) = delete;
    AnsiCommandLine& operator=(const AnsiCommandLine&) = delete;
    CommandLineFit fit() const { return fit_; }
    bool usable() const { return fit_ == CommandLineFit::Exact || fit_ == CommandLineFit::ShortForm; }
    // The ANSI command line when usable (null for a null argument), else null.
    LPCSTR get() const { return usable() ? text_ : nullptr; }
private:
    char* text_ = nullptr;
    CommandLineFit fit_ = CommandLineFit::NoShortForm;
};

// Whether the program's path of an ANSI command line holds a '?' (in quotes: the quoted
// text; unquoted: the first word, or a folder's name in a later word, before a '\'): no
// file name holds one, so it is what a conversion put for a character the code page lacks,
// and the path names no file. The "\\?\" prefix of a long path is no such mark; a '?' in
// the arguments ("/?") is none either.
bool ProgramPathHoldsQuestionMark(LPCSTR commandLine);

} // namespace kvb
