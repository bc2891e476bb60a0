// Another program on Linux: posix_spawn, prlimit, poll on the pipes, a pidfd for the end.
#include "platform/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

#include "text/Err.h"

extern char** environ;

namespace morvane::platform {

namespace {

using Clock = std::chrono::steady_clock;

void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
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

long long MillisecondsLeft(Clock::time_point deadline) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
}

pid_t WaitPid(pid_t pid, int flags) {
    int status = 0;
    pid_t got;
    do {
        got = ::waitpid(pid, &status, flags);
    } while (got < 0 && errno == EINTR);
    return got;
}

// Waits for exactly this child, in a thread of its own, so that neither the caller nor anybody
// else's SIGCHLD handling has to know about it.
void ReapLater(pid_t pid) {
    try {
        std::thread([pid] { (void)WaitPid(pid, 0); }).detach();
    } catch (...) {
        // Without a thread the child stays a zombie until the program ends; it runs all the same.
    }
}

// Writes to a pipe whose reader may be gone, without letting SIGPIPE end this process.
ssize_t WriteNoSigpipe(int fd, const char* data, std::size_t n) {
    sigset_t pipeSet, old;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    sigset_t pendingBefore;
    sigpending(&pendingBefore);
    const bool wasPending = sigismember(&pendingBefore, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
    ssize_t put = ::write(fd, data, n);
    if (put < 0 && errno == EPIPE && !wasPending) {
        const int saved = errno;
        struct timespec zero = {0, 0};
        sigtimedwait(&pipeSet, nullptr, &zero);
        errno = saved;
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return put;
}

// The process as a descriptor that polls readable once it has ended; -1 where the system has
// none.
int PidFd(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

// This program's environment with the changes made: "NAME=VALUE" sets, "NAME" removes.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& changes) {
    auto nameOf = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        const std::string_view name = nameOf(*e);
        if (std::none_of(changes.begin(), changes.end(), [&](const std::string& c) { return nameOf(c) == name; }))
            env.emplace_back(*e);
    }
    for (const std::string& change : changes)
        if (change.find('=') != std::string::npos) env.push_back(change);
    return env;
}

std::vector<char*> PointersTo(std::vector<std::string>& words) {
    std::vector<char*> out;
    for (std::string& word : words) out.push_back(word.data());
    out.push_back(nullptr);
    return out;
}

class SpawnSetup {
public:
    // The child starts with default signal handling and no signal blocked, whatever this
    // process has set.
    explicit SpawnSetup(short flags) {
        ::posix_spawnattr_init(&mAttr);
        ::posix_spawn_file_actions_init(&mActions);
        sigset_t all, none;
        sigfillset(&all);
        sigemptyset(&none);
        ::posix_spawnattr_setsigdefault(&mAttr, &all);
        ::posix_spawnattr_setsigmask(&mAttr, &none);
        ::posix_spawnattr_setflags(&mAttr, static_cast<short>(flags | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK));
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

struct ChildProcess::Native {
    pid_t Pid = -1;
    int ToChild = -1;
    int FromChild = -1;
    int ErrFromChild = -1;
    std::size_t StderrCap = 0;
    std::string Stderr;
    ChildStartFailure Failure;

    bool Fail(const char* step, int code) {
        Failure = {ErrorNumberOf(code), step, std::generic_category().message(code), {}};
        Failure.Message = Utf8ToText(Failure.Reason);
        return false;
    }

    bool Spawn(const ChildSpec& start, SpawnSetup& setup, pid_t& pid);
    bool StartOnPipes(const ChildSpec& start);
    void DrainStderr();
    ChildWait WaitFor(int fd, short events, Deadline deadline);
    void Ended() {  // after the child is reaped
        Pid = -1;
        DrainStderr();
        CloseFd(ToChild);
        CloseFd(FromChild);
        CloseFd(ErrFromChild);
    }
};

bool ChildProcess::Native::Spawn(const ChildSpec& start, SpawnSetup& setup, pid_t& pid) {
    const std::string path = TextToUtf8(start.Program);
    std::vector<std::string> argv{TextToUtf8(start.Name.empty() ? start.Program : start.Name)};
    for (const Text& argument : start.Arguments) argv.push_back(TextToUtf8(argument));
    std::vector<std::string> env = ChildEnvironment(start.Environment);
    const int rc = ::posix_spawn(&pid, path.c_str(), &setup.mActions, &setup.mAttr, PointersTo(argv).data(),
                                 PointersTo(env).data());
    return rc == 0 || Fail("posix_spawn", rc);
}

bool ChildProcess::Native::StartOnPipes(const ChildSpec& start) {
    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        const int code = errno;
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
            if (fd >= 0) ::close(fd);
        return Fail("the pipes", code);
    }
    // A process group of its own: a Ctrl-C at the terminal goes to this program, which decides
    // how the run ends; the child ends when its pipes close.
    SpawnSetup setup(POSIX_SPAWN_SETPGROUP);
    ::posix_spawnattr_setpgroup(&setup.mAttr, 0);
    ::posix_spawn_file_actions_adddup2(&setup.mActions, in[0], 0);
    ::posix_spawn_file_actions_adddup2(&setup.mActions, out[1], 1);
    ::posix_spawn_file_actions_adddup2(&setup.mActions, err[1], 2);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // Descriptors the host left inheritable (a window toolkit may) stay out of the child.
    ::posix_spawn_file_actions_addclosefrom_np(&setup.mActions, 3);
#endif
    pid_t pid = -1;
    const bool spawned = Spawn(start, setup, pid);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    ToChild = in[1];
    FromChild = out[0];
    ErrFromChild = err[0];
    StderrCap = start.StderrCapBytes;
    if (!spawned) {
        Ended();
        return false;
    }
    Pid = pid;
    // The limits are in place before the child reads anything it is sent.
    const auto as = static_cast<rlim_t>(start.AddressSpaceBytes);
    const struct rlimit space = {as, as}, core = {0, 0};
    if ((as != 0 && ::prlimit(Pid, RLIMIT_AS, &space, nullptr) != 0) ||
        ::prlimit(Pid, RLIMIT_CORE, &core, nullptr) != 0) {
        const int code = errno;
        ::kill(Pid, SIGKILL);
        (void)WaitPid(Pid, 0);
        Ended();
        return Fail("prlimit", code);
    }
    ::fcntl(ErrFromChild, F_SETFL, ::fcntl(ErrFromChild, F_GETFL) | O_NONBLOCK);
    ::fcntl(FromChild, F_SETPIPE_SZ, static_cast<int>(start.OutputPipeBytes));
    return true;
}

// Takes what standard error holds (up to the cap), without waiting.
void ChildProcess::Native::DrainStderr() {
    if (ErrFromChild < 0) return;
    char buf[4096];
    for (;;) {
        const ssize_t got = ::read(ErrFromChild, buf, sizeof buf);
        if (got > 0) {
            const std::size_t room = StderrCap > Stderr.size() ? StderrCap - Stderr.size() : 0;
            Stderr.append(buf, std::min<std::size_t>(room, static_cast<std::size_t>(got)));
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        if (got == 0) CloseFd(ErrFromChild);
        return;
    }
}

// Waits until fd shows one of events (or an error or hang-up), reading standard error meanwhile.
ChildWait ChildProcess::Native::WaitFor(int fd, short events, Deadline deadline) {
    while (true) {
        pollfd fds[2];
        nfds_t n = 0;
        fds[n++] = {fd, events, 0};
        const int iErr = ErrFromChild >= 0 ? static_cast<int>(n) : -1;
        if (iErr >= 0) fds[n++] = {ErrFromChild, POLLIN, 0};
        const long long left = MillisecondsLeft(deadline);
        if (left <= 0) return ChildWait::Timeout;
        const int rc = ::poll(fds, n, static_cast<int>(std::min<long long>(left, 1000)));
        if (rc < 0) {
            if (errno == EINTR) continue;
            return ChildWait::Ended;
        }
        if (rc == 0) continue;
        if (iErr >= 0 && fds[iErr].revents) DrainStderr();
        if (fds[0].revents & (events | POLLERR | POLLHUP)) return ChildWait::Ready;
    }
}

ChildProcess::ChildProcess() : mNative(std::make_unique<Native>()) {}

ChildProcess::~ChildProcess() { Kill(); }

bool ChildProcess::Start(const ChildSpec& start) {
    Kill();
    Native& n = *mNative;
    n.Stderr.clear();
    n.Failure = {};
    if (!start.Detached) return n.StartOnPipes(start);
    SpawnSetup setup(POSIX_SPAWN_SETSID);
    ::posix_spawn_file_actions_addopen(&setup.mActions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    if (!n.Spawn(start, setup, pid)) return false;
    ReapLater(pid);
    return true;
}

const ChildStartFailure& ChildProcess::Failure() const noexcept { return mNative->Failure; }

bool ChildProcess::Running() const noexcept { return mNative->Pid > 0; }

ChildWait ChildProcess::Write(const char* data, std::size_t size, std::size_t& moved, Deadline deadline) {
    Native& n = *mNative;
    moved = 0;
    if (n.Pid <= 0) return ChildWait::Ended;
    while (true) {
        const ChildWait wait = n.WaitFor(n.ToChild, POLLOUT, deadline);
        if (wait != ChildWait::Ready) return wait;
        const ssize_t put = WriteNoSigpipe(n.ToChild, data, size);
        if (put > 0) {
            moved = static_cast<std::size_t>(put);
            return ChildWait::Ready;
        }
        if (put < 0 && errno != EINTR && errno != EAGAIN) return ChildWait::Ended;
    }
}

ChildWait ChildProcess::Read(char* data, std::size_t size, std::size_t& moved, Deadline deadline) {
    Native& n = *mNative;
    moved = 0;
    if (n.Pid <= 0) return ChildWait::Ended;
    while (true) {
        const ChildWait wait = n.WaitFor(n.FromChild, POLLIN, deadline);
        if (wait != ChildWait::Ready) return wait;
        const ssize_t got = ::read(n.FromChild, data, size);
        if (got > 0) {
            moved = static_cast<std::size_t>(got);
            return ChildWait::Ready;
        }
        if (got < 0 && errno == EINTR) continue;
        return ChildWait::Ended;
    }
}

// Woken by the end itself (the pidfd), or else by the end of its standard output, which is read
// and let go; and by what it still writes to its standard error, which is kept meanwhile.
// Without either, in short steps.
bool ChildProcess::AwaitEnd(std::chrono::milliseconds ms) {
    Native& n = *mNative;
    if (n.Pid <= 0) return true;
    const auto deadline = Clock::now() + ms;
    const int pidfd = PidFd(n.Pid);
    bool ended = false;
    char sink[4096];
    while (!ended) {
        const pid_t got = ::waitpid(n.Pid, nullptr, WNOHANG);
        ended = got == n.Pid || (got < 0 && errno != EINTR);
        const long long left = MillisecondsLeft(deadline);
        if (ended || left <= 0) break;
        pollfd fds[2];
        nfds_t count = 0;
        const int woken = pidfd >= 0 ? pidfd : n.FromChild;
        if (woken >= 0) fds[count++] = {woken, POLLIN, 0};
        const int iErr = n.ErrFromChild >= 0 ? static_cast<int>(count) : -1;
        if (iErr >= 0) fds[count++] = {n.ErrFromChild, POLLIN, 0};
        if (count == 0) {
            struct timespec step = {0, 1'000'000};
            nanosleep(&step, nullptr);
            continue;
        }
        const int rc = ::poll(fds, count, static_cast<int>(left));
        if (rc < 0 && errno != EINTR) break;
        if (rc <= 0) continue;
        if (iErr >= 0 && fds[iErr].revents) n.DrainStderr();
        if (woken >= 0 && woken == n.FromChild && fds[0].revents) {
            const ssize_t drained = ::read(n.FromChild, sink, sizeof sink);
            if (drained == 0 || (drained < 0 && errno != EINTR && errno != EAGAIN)) CloseFd(n.FromChild);
        }
    }
    if (pidfd >= 0) ::close(pidfd);
    if (ended) n.Ended();
    return ended;
}

void ChildProcess::Kill() {
    Native& n = *mNative;
    if (n.Pid <= 0) return;
    ::kill(n.Pid, SIGKILL);
    (void)WaitPid(n.Pid, 0);
    n.Ended();
}

const std::string& ChildProcess::Stderr() const noexcept { return mNative->Stderr; }

bool ChildProcess::ReachedMemoryLimit() const noexcept { return false; }

}  // namespace morvane::platform
