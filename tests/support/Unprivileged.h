#pragma once
// For a test that needs to be refused access, run as root (who is refused nothing): the rest
// of the test runs in a child process as the user nobody.
//
//   if (::geteuid() == 0) {
//       const testkit::AsNobody as = testkit::ContinueAsNobody({dir});
//       if (as == testkit::AsNobody::Unavailable) GTEST_SKIP() << "no user nobody";
//       if (as == testkit::AsNobody::Parent) return;
//   }
//
// ContinueAsNobody hands the given paths (and all below them) to that user, forks, and drops
// the child's groups and ids to nobody's (setresgid, setresuid). The parent waits for the
// child, which runs the rest of the test (its tear-down included) and ends with it; the
// child's failures are printed by the child and make the parent's test fail. Unavailable,
// with nothing done, when the system has no user nobody.

#include <string>
#include <vector>

namespace morvane::testkit {

enum class AsNobody {
    Unavailable,  // no such user: nothing was done
    Parent,       // the child has run the rest of the test; its outcome is this test's
    Child,        // this is the child, running as nobody: go on with the test
};
[[nodiscard]] AsNobody ContinueAsNobody(const std::vector<std::string>& handOver = {});

}  // namespace morvane::testkit
