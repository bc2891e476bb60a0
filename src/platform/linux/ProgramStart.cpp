#include "platform/ProgramStart.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "text/Err.h"

extern char** environ;

namespace morvane::platform {

namespace {

ProgramStartObserver& Observer() {
    static ProgramStartObserver observer;
    return observer;
}

std::int32_t ErrorNumberOf(int code) {
    switch (code) {
    case ENOENT:
    case ENOTDIR: return errc::FileNotFound;
    case EACCES:
    case EPERM: return errc::PermissionDenied;
    default: return errc::PathFileAccess;
    }
}

// Waits for exactly this child, in a thread of its own, so that neither the caller nor anybody
// else's SIGCHLD handling has to know about it.
void ReapLater(pid_t pid) {
    try {
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (...) {
        // Without a thread the child stays a zombie until the program ends; it runs all the same.
    }
}

class SpawnSetup {
public:
    SpawnSetup() {
        ::posix_spawnattr_init(&mAttr);
        ::posix_spawn_file_actions_init(&mActions);
    }
    ~SpawnSetup() {
        ::posix_spawn_file_actions_destroy(&mActions);
        ::posix_spawnattr_destroy(&mAttr);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawnattr_t mAttr;
    posix_spawn_file_actions_t mActions;
};

}  // namespace

void StartProgram(const Text& vPath, const Text& vArgv0, [[maybe_unused]] int vShowState) {
    const std::string path = TextToUtf8(vPath);
    std::string argv0 = TextToUtf8(vArgv0);
    std::vector<char*> argv{argv0.data(), nullptr};

    SpawnSetup setup;
    ::posix_spawnattr_setflags(&setup.mAttr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    sigset_t none;
    sigemptyset(&none);
    ::posix_spawnattr_setsigmask(&setup.mAttr, &none);
    sigset_t all;
    sigfillset(&all);
    ::posix_spawnattr_setsigdefault(&setup.mAttr, &all);
    ::posix_spawn_file_actions_addopen(&setup.mActions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, path.c_str(), &setup.mActions, &setup.mAttr, argv.data(), environ);
    if (rc != 0) {
        Raise(ErrorNumberOf(rc), u"StartProgram", Utf8ToText(std::generic_category().message(rc)));
    }
    ReapLater(pid);
    if (Observer()) Observer()(vPath);
}

ProgramStartObserver SetProgramStartObserver(ProgramStartObserver observer) {
    return std::exchange(Observer(), std::move(observer));
}

}  // namespace morvane::platform
