// SPDX-License-Identifier: MIT
#include "stress/bad_calls.h"
#include "kvbreg32.h"
#include "support/dbimage.h"
#include "support/files.h"
#include "support/shared_objects.h"
#include <climits>

namespace kt {
namespace {

// One argument of a call, with the words that describe it in a report. Null needs its own flag
// because a std::string can only be empty, and the two are expected to behave differently.
struct Arg {
    std::string text;
    bool null = false;
    std::string label;
    // The pointer is good only while this Arg lives, which is why the calls below capture their
    // Args by value.
    const char* get() const { return null ? nullptr : text.c_str(); }
};

Arg Plain(const std::string& text, const std::string& label) { return {text, false, label}; }

std::string Repeat(size_t n, char c) { return std::string(n, c); }

// Runs through 0x80 to 0xFF and starts again: byte 127 is 0xFF, byte 128 is 0x80. No byte is zero,
// so the C string keeps its full length.
std::string HighBytes(size_t n)
{
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s += static_cast<char>(0x80 + i % 0x80);
    return s;
}

// Entry 0 must stay an ordinary usable name, because EveryCall pairs it with the bad windows.
std::vector<Arg> Names(const CallContext& c)
{
    std::vector<Arg> names = {
        Plain("Stress Bad App", "a name"), Plain("", "empty"), {"", true, "null"},
        Plain(Repeat(79, 'n'), "79 characters"), Plain(Repeat(80, 'n'), "80 characters"),
        Plain(Repeat(128, 'n'), "128 characters"), Plain(Repeat(259, 'n'), "259 characters"),
        Plain(Repeat(1000, 'N'), "1000 characters"), Plain(HighBytes(5000), "5000 high bytes"),
    };
    // Names already on record make a call meet an existing entry. At most two are added, which
    // keeps the full combinations small.
    for (size_t i = 0; i < c.names.size() && i < 2; ++i)
        names.push_back(Plain(c.names[i], "the name of record " + std::to_string(i)));
    return names;
}

// The prefix "C:\nowhere\" is 11 characters, so 244, 248 and 249 more give 255, 259 and 260. Entry
// 0 must stay usable here as well.
std::vector<Arg> CommandLines(const CallContext& c)
{
    std::vector<Arg> lines = {
        Plain("C:\\nowhere\\bad.exe", "a command line"), Plain("", "empty"), {"", true, "null"},
        Plain("C:\\nowhere\\" + Repeat(244, 'c'), "255 characters"),
        Plain("C:\\nowhere\\" + Repeat(248, 'c'), "259 characters"),
        Plain("C:\\nowhere\\" + Repeat(249, 'c'), "260 characters"),
        Plain(Repeat(1000, 'c'), "1000 characters"), Plain(HighBytes(5000), "5000 high bytes"),
    };
    for (size_t i = 0; i < c.paths.size() && i < 2; ++i)
        lines.push_back(Plain(c.paths[i], "the command line of record " + std::to_string(i)));
    return lines;
}

const int kStates[] = {INT_MIN, -2, -1, 0, 1, 2, 5, INT_MAX};

// What the file holds now, as the library reads it: missing bytes read as zero, and a
// file of fewer than 2 bytes has no records.
struct DbNow {
    kt::Bytes head;   // the header and the first record
    size_t size = 0;
    // The size is tested as well as the bytes, so a one-byte file counts as having no records even
    // though its byte was read into the header.
    uint16_t count() const { return size >= 2 ? kt::Word(head, kt::kOffCount) : 0; }
    uint16_t word(size_t offset) const { return kt::Word(head, offset); }
};

// Takes a snapshot straight from the file, without going through the library, so that expectations
// do not rest on the code being tested.
DbNow ReadNow()
{
    DbNow now;
    // Zeroed first, so whatever a short file does not fill reads as zero. A file that cannot be
    // opened gives all zeros and size 0.
    now.head.assign(kt::kHeader + kt::kRecord, 0);
    // Sharing read, write and delete lets other users of the file go on working while it is open
    // here.
    HANDLE h = CreateFileA(kt::RegDbPath().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return now;
    now.size = GetFileSize(h, nullptr);
    DWORD got = 0;
    ReadFile(h, now.head.data(), static_cast<DWORD>(now.head.size()), &got, nullptr);
    CloseHandle(h);
    return now;
}

// Changes only a to z, whatever the locale, so high bytes compare exactly.
std::string AsciiUpper(std::string s)
{
    for (auto& ch : s)
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
    return s;
}

// An empty string means the result was as expected; any other text is the complaint to report. The
// other checks keep to this convention.
std::string Expect(DWORD got, DWORD wanted)
{
    if (got == wanted)
        return "";
    return "returned " + std::to_string(got) + ", expected " + std::to_string(wanted);
}

// A registration returns the message number, or 0 when it cannot store a new record.
std::string ExpectRegistered(UINT got, bool refused, const DbNow& before)
{
    if (refused)
        return Expect(got, 0);
    // With the 16-bit count at 0xFFFF no further record can be counted, so 0 is accepted too. The
    // message number stays acceptable there.
    if (got == ScannerButton() || (got == 0 && before.count() == 0xFFFF))
        return "";
    return "returned " + std::to_string(got) + ", expected the ScannerButton message " + std::to_string(ScannerButton());
}

// Notes a name that a call may have entered, in the caller's context. A null name leaves nothing
// to note.
void Touch(CallContext& c, const Arg& name)
{
    if (!name.null)
        c.touched.push_back(name.text);
}

// Builds the label and the action; nothing is called until the action runs. The context is
// captured by reference and must outlive the returned Call, while the arguments are copied into
// it.
Call InstallCall(CallContext& c, const Arg& name, const Arg& line)
{
    return {"InstallLaunchApp(" + name.label + ", " + line.label + ")", [&c, name, line] {
                Touch(c, name);
                // Read before the registration, since the verdict depends on the record count the
                // call started from.
                DbNow before = ReadNow();
                return ExpectRegistered(InstallLaunchApp(name.get(), line.get()), name.null || line.null, before);
            }};
}

// The window is an index: 0 for the context's own, 1 for null, 2 for the destroyed one. Anything
// but 0 must be refused, whatever the other arguments are.
Call RegisterCall(CallContext& c, int window, const Arg& name, const Arg& line)
{
    static const char* const windows[] = {"its window", "no window", "a destroyed window"};
    return {"RegisterLaunchApp(" + std::string(windows[window]) + ", " + name.label + ", " + line.label + ")",
            [&c, window, name, line] {
                // The handles are taken from the context when the call runs, not when it is built.
                HWND w = window == 0 ? c.window : window == 1 ? nullptr : c.deadWindow;
                if (window == 0)
                    Touch(c, name);
                DbNow before = ReadNow();
                UINT got = RegisterLaunchApp(w, name.get(), line.get(), 0xDEADBEEF);
                return ExpectRegistered(got, window != 0 || name.null || line.null, before);
            }};
}

// Only null is expected to fail. Removing a name that was never registered still counts as
// success.
Call UnregisterCall(const Arg& name)
{
    return {"UnregisterLaunchApp(" + name.label + ")",
            [name] { return Expect(UnregisterLaunchApp(name.get()), name.null ? FALSE : TRUE); }};
}

// The stored launch is returned, and taken, when the argument is its command line.
Call PushCall(const Arg& line)
{
    return {"PushLaunchPending(" + line.label + ")", [line] {
                // This must come before the push: a matching push takes the pending launch, and
                // its value could not be read afterwards.
                DbNow before = ReadNow();
                std::string stored = kt::Text(before.head, kt::kOffLaunchPath, 260);
                // Case is ignored for ASCII letters only, and text over 260 characters never
                // matches. An empty argument does match an empty stored command line, and the
                // pending word is then expected, whatever it holds.
                bool same = !line.null && line.text.size() <= 260 && AsciiUpper(line.text) == AsciiUpper(stored);
                return Expect(PushLaunchPending(line.get()), same ? before.word(kt::kOffPending) : 0);
            }};
}

// Negative states are refused and leave the stored one alone; larger ones are stored as 1. So -2
// returns FALSE and changes nothing, while 5 returns TRUE and reads back as 1.
Call PollCall(int state)
{
    return {"SetPollingState(" + std::to_string(state) + ")", [state] {
                DWORD before = CheckPollingState();
                std::string wrong = Expect(SetPollingState(state), state < 0 ? FALSE : TRUE);
                // The stored state is looked at only if the return value was right, so the first
                // fault is the one reported.
                if (wrong.empty())
                    wrong = Expect(CheckPollingState(), state < 0 ? before : state > 1 ? 1 : state);
                return wrong.empty() ? wrong : wrong + " (the state stored)";
            }};
}

Call AloneCall(const Arg& line)
{
    return {"IsAppAlone(" + line.label + ")", [line] {
                DbNow before = ReadNow();
                // Alone means exactly one record whose path equals the argument. Unlike PushCall,
                // this comparison is case-sensitive.
                bool alone = !line.null && before.count() == 1 &&
                             kt::Text(before.head, kt::kHeader + kt::kRecPath, 260) == line.text;
                return Expect(IsAppAlone(line.get()), alone ? TRUE : FALSE);
            }};
}

// Compares the library's answer with the polling word read directly from the file.
Call CheckCall()
{
    return {"CheckPollingState()", [] {
                DbNow before = ReadNow();
                return Expect(CheckPollingState(), before.word(kt::kOffPolling));
            }};
}

// TRUE is expected for every argument, null and overlong ones included.
Call LaunchCall(bool byName, const Arg& arg)
{
    return {std::string(byName ? "LaunchApplication(" : "LaunchExe(") + arg.label + ")",
            [byName, arg] { return Expect(byName ? LaunchApplication(arg.get()) : LaunchExe(arg.get()), TRUE); }};
}

// The list must not be empty, as the remainder by its size would be undefined. The result refers
// into that list, so it must be used or copied while the list lives.
template <class T>
const T& Pick(const std::vector<T>& from, std::mt19937& rng)
{
    return from[rng() % from.size()];
}

} // namespace

// Makes one call of the given kind with arguments drawn from rng. The lists are rebuilt each time
// and so follow the names and paths the context holds now.
Call RandomCall(int kind, std::mt19937& rng, CallContext& c)
{
    std::vector<Arg> names = Names(c), lines = CommandLines(c);
    switch (kind) {
    case 0: return InstallCall(c, Pick(names, rng), Pick(lines, rng));
    // Three draws in four use the real window; the rest are split between no window and the
    // destroyed one.
    case 1: return RegisterCall(c, rng() % 4 ? 0 : 1 + rng() % 2, Pick(names, rng), Pick(lines, rng));
    case 2: return UnregisterCall(Pick(names, rng));
    case 3: {
        // The stored command line itself as often as another one.
        DbNow now = ReadNow();
        // The text is read when the call is built, but PushCall reads the file again when it runs.
        // If the stored launch changes in between, the expectation follows the file, not the
        // label.
        if (rng() % 2)
            return PushCall(Plain(kt::Text(now.head, kt::kOffLaunchPath, 260), "the stored launch"));
        return PushCall(Pick(lines, rng));
    }
    case 4: return PollCall(kStates[rng() % (sizeof kStates / sizeof kStates[0])]);
    case 5: return AloneCall(Pick(lines, rng));
    case 6: return CheckCall();
    case 7: return LaunchCall(true, Pick(names, rng));
    default: return LaunchCall(false, Pick(lines, rng));
    }
}

// Lists the calls of one kind in a fixed order. An unknown kind gives an empty list, whereas
// RandomCall treats it as LaunchExe.
std::vector<Call> EveryCall(int kind, CallContext& c)
{
    std::vector<Arg> names = Names(c), lines = CommandLines(c);
    std::vector<Call> calls;
    switch (kind) {
    case 0:
        // Every name meets every command line: 9 by 8 makes 72 calls, and up to 11 by 10 with the
        // names and paths on record.
        for (const auto& name : names)
            for (const auto& line : lines)
                calls.push_back(InstallCall(c, name, line));
        break;
    case 1:
        for (const auto& name : names)
            for (const auto& line : lines)
                calls.push_back(RegisterCall(c, 0, name, line));
        // The bad windows get ordinary arguments, so the window alone is the reason for the
        // refusal.
        calls.push_back(RegisterCall(c, 1, names[0], lines[0]));
        calls.push_back(RegisterCall(c, 2, names[0], lines[0]));
        break;
    case 2:
        for (const auto& name : names)
            calls.push_back(UnregisterCall(name));
        break;
    case 3:
        for (const auto& line : lines)
            calls.push_back(PushCall(line));
        break;
    case 4:
        for (int state : kStates)
            calls.push_back(PollCall(state));
        break;
    case 5:
        for (const auto& line : lines)
            calls.push_back(AloneCall(line));
        break;
    case 6:
        calls.push_back(CheckCall());
        break;
    case 7:
    case 8:
        // Kind 7 launches by name and kind 8 by command line, so the kind selects both the list
        // and the function.
        for (const auto& arg : kind == 7 ? names : lines)
            calls.push_back(LaunchCall(kind == 7, arg));
        break;
    }
    return calls;
}

} // namespace kt
