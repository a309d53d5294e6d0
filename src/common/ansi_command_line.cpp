// SPDX-License-Identifier: MIT
#include "common/ansi_command_line.h"
#include "common/ansi_text.h"

namespace kvb {
namespace {

constexpr int kPathRoom = MAX_PATH + 8;
// The longest command line a process can be started with; nothing longer is one.
constexpr int kLongestCommandLine = 32767;

bool IsBlank(WCHAR c)
{
    return c == L' ' || c == L'\t';
}

// The file a start would take for the first `length` characters of the line: the name as
// it is, and with ".exe" when its last part has no extension, as WinExec tries them.
bool FindProgram(LPCWSTR name, int length, WCHAR* found)
{
    if (length <= 0 || length >= MAX_PATH)
        return false;
    CopyMemory(found, name, length * sizeof(WCHAR));
    found[length] = L'\0';
    bool hasExtension = false;
    for (int i = length - 1; i >= 0 && found[i] != L'\\' && found[i] != L'/'; --i)
        hasExtension = hasExtension || found[i] == L'.';
    if (!hasExtension) {
        lstrcpyW(found + length, L".exe");
        DWORD attributes = GetFileAttributesW(found);
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return true;
        found[length] = L'\0';
    }
    DWORD attributes = GetFileAttributesW(found);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Where the program's path ends in the line (quoted: at the closing quote; unquoted: at
// the first blank after which a file is found, else at the first blank), and the file.
struct ProgramPart {
    int start = 0;      // first character of the path
    int end = 0;        // one past its last
    int restStart = 0;  // the arguments, with the blank before them
    bool quoted = false;
    bool found = false;
    WCHAR file[kPathRoom];
};

void FindProgramPart(LPCWSTR line, int length, ProgramPart& part)
{
    if (line[0] == L'"') {
        int close = 1;
        while (close < length && line[close] != L'"')
            ++close;
        part.quoted = true;
        part.start = 1;
        part.end = close;
        part.restStart = close < length ? close + 1 : length;
        part.found = FindProgram(line + 1, close - 1, part.file);
        return;
    }
    int firstBlank = -1;
    for (int i = 1; i <= length; ++i) {
        if (i < length && !(IsBlank(line[i]) && !IsBlank(line[i - 1])))
            continue;
        if (firstBlank < 0)
            firstBlank = i;
        if (FindProgram(line, i, part.file)) {
            part.end = part.restStart = i;
            part.found = true;
            return;
        }
    }
    part.end = part.restStart = firstBlank < 0 ? length : firstBlank;
}

// The text of `count` wide characters converts exactly (an empty one does).
bool Converts(LPCWSTR text, int count, char* out, int outSize, int& written)
{
    written = 0;
    if (count == 0)
        return true;
    written = WideToAnsiExact(text, count, out, outSize);
    return written > 0;
}

} // namespace

AnsiCommandLine::AnsiCommandLine(LPCWSTR wide)
{
    if (!wide) {
        fit_ = CommandLineFit::Exact;
        return;
    }
    int length = lstrlenW(wide);
    if (length > kLongestCommandLine) {
        fit_ = CommandLineFit::TooLong;
        return;
    }
    // Every wide character takes at most 4 bytes in any ANSI code page (UTF-8 included);
    // the short form of a path is no longer than MAX_PATH.
    int room = length * 4 + kPathRoom + 4;
    HANDLE heap = GetProcessHeap();
    text_ = static_cast<char*>(HeapAlloc(heap, 0, room));
    if (!text_) {
        OutputDebugStringA("kvbreg32: no memory to convert a wide command line to the ANSI code page\n");
        return;
    }
    if (WideToAnsiExact(wide, -1, text_, room) > 0) {
        fit_ = CommandLineFit::Exact;
        return;
    }
    ProgramPart* part = static_cast<ProgramPart*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(ProgramPart)));
    if (!part) {
        OutputDebugStringA("kvbreg32: no memory to convert a wide command line to the ANSI code page\n");
        return;
    }
    FindProgramPart(wide, length, *part);
    int used = 0;
    int pathBytes = 0;
    char* out = text_;
    if (part->quoted)
        out[used++] = '"';
    bool pathConverts = Converts(wide + part->start, part->end - part->start, out + used, room - used, pathBytes);
    if (!pathConverts && part->found) {
        WCHAR shortPath[kPathRoom];
        DWORD n = GetShortPathNameW(part->file, shortPath, kPathRoom);
        pathConverts = n > 0 && n < kPathRoom && Converts(shortPath, static_cast<int>(n), out + used, room - used, pathBytes);
        if (pathConverts)
            fit_ = CommandLineFit::ShortForm;
    }
    if (!pathConverts) {
        fit_ = CommandLineFit::NoShortForm;
    } else {
        used += pathBytes;
        if (part->quoted && part->restStart > part->end)
            out[used++] = '"';
        int restBytes = 0;
        if (!Converts(wide + part->restStart, length - part->restStart, out + used, room - used - 1, restBytes))
            fit_ = CommandLineFit::Arguments;
        else
            out[used + restBytes] = '\0';
    }
    // The path converted as it stood and the whole line did not: the arguments are why.
    if (pathConverts && fit_ != CommandLineFit::ShortForm && fit_ != CommandLineFit::Arguments)
        fit_ = CommandLineFit::Arguments;
    HeapFree(heap, 0, part);
}

AnsiCommandLine::~AnsiCommandLine()
{
    if (text_)
        HeapFree(GetProcessHeap(), 0, text_);
}

bool ProgramPathHoldsQuestionMark(LPCSTR commandLine)
{
    if (!commandLine)
        return false;
    const char* p = commandLine;
    bool quoted = *p == '"';
    if (quoted)
        ++p;
    if (p[0] == '\\' && p[1] == '\\' && p[2] == '?' && p[3] == '\\')
        p += 4;
    if (quoted) {
        for (; *p && *p != '"'; ++p)
            if (*p == '?')
                return true;
        return false;
    }
    // Unquoted, the path may run on past a blank ("C:\Scan ????\scan.exe"): a '?' in the
    // first word, or in a folder's name further on (a '\' after it in the same word).
    bool firstWord = true;
    bool mark = false;
    for (; *p; ++p) {
        if (*p == ' ' || *p == '\t') {
            if (mark && firstWord)
                return true;
            firstWord = false;
            mark = false;
        } else if (*p == '?') {
            mark = true;
        } else if (*p == '\\' && mark) {
            return true;
        }
    }
    return mark && firstWord;
}

} // namespace kvb
