// SPDX-License-Identifier: MIT
// What the test programs change on the machine and the pack's runner puts back after each
// one, whatever became of it: the database and the press log in the Windows directory (and
// any other AUTOLNCH.* file a program left beside them), and the still-image launch list in
// both registry views.
#pragma once
#include <string>
#include <vector>

namespace pack {

struct SavedFile {
    std::wstring path;
    bool exists = false;
    unsigned long attributes = 0;
    std::string bytes;
    std::string dacl;   // its security descriptor's DACL part, given back when the file is made anew
};

struct SavedValue {
    std::wstring name;
    unsigned long type = 0;
    std::string data;
};

struct SavedView {
    const wchar_t* label;     // "32-bit" or "64-bit"
    unsigned long flag;       // KEY_WOW64_32KEY or KEY_WOW64_64KEY
    bool exists = false;
    std::vector<SavedValue> values;
};

struct MachineState {
    std::wstring windowsDir;
    std::vector<SavedFile> files;          // AUTOLNCH.REG, AUTOLNCH.LOG
    std::vector<std::wstring> others;      // the other AUTOLNCH.* names there were
    std::vector<SavedView> views;
};

// Reads the state as it is now; false (with `error`) when a part cannot be read.
bool SaveMachineState(MachineState& state, std::string& error);

// Puts the saved state back and reads it again: true when it is then as saved, byte for
// byte; otherwise `error` says what differs.
bool RestoreMachineState(const MachineState& state, std::string& error);

// The state as one block of bytes (kept on disk while a program runs, so that a runner
// that was itself stopped puts it back on its next start) and back.
std::string EncodeMachineState(const MachineState& state);
bool DecodeMachineState(const std::string& bytes, MachineState& state);

// The launch list's key below HKEY_LOCAL_MACHINE.
extern const wchar_t* const kLaunchListKey;

} // namespace pack
