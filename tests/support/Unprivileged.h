#pragma once

// Runs a piece of a test as an ordinary user, so that file permissions apply to it.

#include <grp.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace tessvale::testing {

constexpr uid_t kNobody = 65534;

// Runs body in a child process, as nobody when we are root, a member of the groups given
// (and of no other: root's own supplementary groups are dropped). The child exits 0 when
// body returns true.
template <class Body>
void AsUnprivileged(Body body, const std::vector<gid_t>& groups = {}) {
    EXPECT_EXIT(
        {
            if (::geteuid() == 0 && (::setgroups(groups.size(), groups.data()) != 0 ||
                                     ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
                std::_Exit(2);
            }
            std::_Exit(body() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Most permission cases are set up by root for another user; as anyone else they cannot be.
#define TESSVALE_REQUIRE_ROOT()                                      \
    if (::geteuid() != 0) {                                          \
        GTEST_SKIP() << "needs root to set up files of other users"; \
    }

}  // namespace tessvale::testing
