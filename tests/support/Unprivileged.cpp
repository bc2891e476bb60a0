/*
 * Splits a running GoogleTest test in two at a fork. The child returns into the test body with
 * lowered rights, and a listener turns the test's result into an exit status. The parent waits for
 * that status and turns anything but 0 into a failure of its own.
 */
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace morvane::testkit {

namespace {

// In the child: ends the process when the test that forked it ends.
class EndWithTheTest final : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo& test) override {
        // _exit does not flush stdio buffers, so this is done by hand. Ending here also keeps the
        // child from going on to further tests.
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(test.result()->Failed() ? 1 : 0);
    }
};

void HandOver(const std::string& path, uid_t uid, gid_t gid) {
    std::error_code ec;
    (void)::lchown(path.c_str(), uid, gid);
    // lchown above changes a link itself, not its target; anything that is not a directory is then
    // finished.
    if (!std::filesystem::is_directory(path, ec)) return;
    for (const auto& e : std::filesystem::recursive_directory_iterator(path, ec))
        (void)::lchown(e.path().c_str(), uid, gid);
}

}  // namespace

AsNobody ContinueAsNobody(const std::vector<std::string>& handOver) {
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody) return AsNobody::Unavailable;
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    for (const auto& path : handOver) HandOver(path, uid, gid);
    // Output still buffered at the fork would be copied into the child and printed twice.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ADD_FAILURE() << "fork failed";
        return AsNobody::Parent;
    }
    if (pid == 0) {
        // The groups go first, because after setresuid the process may no longer change them.
        // Setting the saved ids as well leaves no way back to root.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0 ||
            ::geteuid() != uid) {
            std::fprintf(stderr, "cannot become nobody\n");
            ::_exit(2);
        }
        ::testing::UnitTest::GetInstance()->listeners().Append(new EndWithTheTest);
        return AsNobody::Child;
    }
    int status = 0;
    // A signal can interrupt the wait, which is then resumed.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the test as the user nobody failed (its lines are above), status " << status;
    return AsNobody::Parent;
}

}  // namespace morvane::testkit
