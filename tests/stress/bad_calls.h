// SPDX-License-Identifier: MIT
// The nine calls an application makes (all the exports but the update step), with the
// arguments a careless caller may pass, each checked against what it must return
// whatever the file holds.
#pragma once
#include <windows.h>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace kt {

constexpr int kCallKinds = 9;

// What the calls of one process work with.
struct CallContext {
    HWND window = nullptr;       // a live window of this process
    HWND deadWindow = nullptr;   // one that has been destroyed
    // Names and command lines of records in the file that are safe to start.
    std::vector<std::string> names, paths;
    // Every name handed to the still-image service, so that it can be taken out again.
    std::vector<std::string> touched;
};

struct Call {
    std::string description;             // for the log, written before the call is made
    std::function<std::string()> run;    // makes the call; empty, or what was wrong
};

// Call kind `kind` (0 to 8) with arguments drawn from `rng`.
Call RandomCall(int kind, std::mt19937& rng, CallContext& context);

// Call kind `kind` with every argument, or pair of arguments, it can be given.
std::vector<Call> EveryCall(int kind, CallContext& context);

} // namespace kt
