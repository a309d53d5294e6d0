#include "support/test_main.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>

namespace kt {
namespace {
ChildRole* g_roles;
}

ChildRole::ChildRole(const char* n, ChildFn f) : name(n), fn(f), next(g_roles)
{
    g_roles = this;
}

} // namespace kt

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--child") == 0) {
        const char* role = argc >= 3 ? argv[2] : "";
        for (kt::ChildRole* r = kt::g_roles; r; r = r->next)
            if (std::strcmp(r->name, role) == 0)
                return r->fn(argc - 3, argv + 3);
        // A role this program does not have: say so, with the ones it has, rather than
        // leave the caller with an exit code alone.
        std::fprintf(stderr, "%s: no child role \"%s\"; the roles of this program:", argv[0], role);
        for (kt::ChildRole* r = kt::g_roles; r; r = r->next)
            std::fprintf(stderr, " %s", r->name);
        std::fprintf(stderr, "%s\n", kt::g_roles ? "" : " none");
        return 120;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
