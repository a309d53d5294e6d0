// SPDX-License-Identifier: MIT
// Symbolic links for the tests, made where the platform lets a test make one, and
// removed without touching what they point at.
#pragma once
#include <string>

namespace kt {

// Whether the tests run under Wine (ntdll exports its version there only).
bool UnderWine();

// Makes `at` a symbolic link to `target`. Under Wine, whose CreateSymbolicLinkA reports
// success and makes nothing, the host makes it (ln -s) between the two paths' host names;
// on Windows the call needs the right to make links. True when `at` then opens as the
// file `target` names; a target that does not exist: when the link was asked for.
bool MakeSymbolicLink(const std::string& at, const std::string& target);

// Removes the link at `at`, never the file it points at. Under Wine, DeleteFileA on a
// host's symbolic link deletes the file it points at and leaves the link (and a link to
// nowhere cannot be deleted at all), so the host removes it there. True when it is gone.
bool RemoveLink(const std::string& at);

} // namespace kt
