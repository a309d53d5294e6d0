#include "support/test_main.h"
#include <gtest/gtest.h>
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
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) {
        for (kt::ChildRole* r = kt::g_roles; r; r = r->next)
            if (std::strcmp(r->name, argv[2]) == 0)
                return r->fn(argc - 3, argv + 3);
        return 120;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
