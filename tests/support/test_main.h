// SPDX-License-Identifier: MIT
// Child roles: a test program started with "--child ROLE ARGS..." runs the role
// instead of its tests, so that a case can use a second process of its own.
#pragma once

namespace kt {

using ChildFn = int (*)(int argc, char** argv);

struct ChildRole {
    ChildRole(const char* name, ChildFn fn);
    const char* name;
    ChildFn fn;
    ChildRole* next;
};

} // namespace kt

// KT_CHILD(role) { ... return exit code; }   argc/argv hold the arguments after the role.
#define KT_CHILD(role)                                                   \
    static int kt_child_##role(int argc, char** argv);                   \
    static kt::ChildRole kt_child_role_##role(#role, kt_child_##role);   \
    static int kt_child_##role(int argc, char** argv)
