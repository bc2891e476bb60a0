// The reader process on POSIX: posix_spawn, prlimit, poll on the pipes.
#include "text/Secret.h"
#include "jet/reference/JetReaderProcess.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "jet/reading/JetMessages.h"

extern char** environ;

namespace morvane {

namespace {

using Clock = std::chrono::steady_clock;

void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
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

// Waits up to ms milliseconds for the child to end and reaps it; true when it has ended. The
// wait is on the process itself (a pidfd), or, where the system has none, on the end of its
// output, which the reader closes only as it exits.
bool AwaitExit(pid_t pid, int outputFd, int ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    auto reaped = [&] {
        int status = 0;
        pid_t got;
        do {
            got = ::waitpid(pid, &status, WNOHANG);
        } while (got < 0 && errno == EINTR);
        return got == pid || (got < 0 && errno == ECHILD);
    };
#ifdef SYS_pidfd_open
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    const int pidfd = -1;
#endif
    const int fd = pidfd >= 0 ? pidfd : outputFd;
    bool ended = reaped();
    char sink[4096];
    while (!ended) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || fd < 0) break;
        pollfd p = {fd, POLLIN, 0};
        const int rc = ::poll(&p, 1, static_cast<int>(left));
        if (rc < 0 && errno != EINTR) break;
        // Output nobody asked for is let go, so that the wait ends at the end of the output.
        if (rc > 0 && fd == outputFd && (p.revents & POLLIN) && ::read(fd, sink, sizeof sink) > 0) continue;
        if (rc > 0 && fd == outputFd && !(p.revents & (POLLIN | POLLHUP))) break;
        ended = reaped();
        if (!ended && rc > 0 && fd == outputFd) {
            // The output has ended; the exit follows at once.
            int status = 0;
            pid_t got;
            do {
                got = ::waitpid(pid, &status, 0);
            } while (got < 0 && errno == EINTR);
            ended = true;
        }
    }
    if (pidfd >= 0) ::close(pidfd);
    return ended;
}

bool LooksLikeMemoryLimit(const std::string& err) {
    static const char* const kSigns[] = {"failed to allocate",     "bad_alloc",     "out of memory",
                                         "Cannot allocate memory", "Out of memory", "failed to map segment"};
    return std::any_of(std::begin(kSigns), std::end(kSigns),
                       [&](const char* s) { return err.find(s) != std::string::npos; });
}

}  // namespace

JetReaderProcess::JetReaderProcess(std::string readerPath, JetReaderLimits limits, std::vector<std::string> arguments)
    : mPath(std::move(readerPath)), mLimits(limits), mArguments(std::move(arguments)) {}

JetReaderProcess::~JetReaderProcess() { Stop(); }

bool JetReaderProcess::Start() {
    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return Fail(JetReaderFault::StartFailed);
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return Fail(JetReaderFault::StartFailed);
    }
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        ::close(out[0]);
        ::close(out[1]);
        return Fail(JetReaderFault::StartFailed);
    }
    // The environment without MDBPATH, then MDBPATH empty: libmdb must never look for the
    // file anywhere but at the path it is given.
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e)
        if (std::strncmp(*e, "MDBPATH=", 8) != 0 && std::strncmp(*e, "MORVANE_PASSWORD=", 17) != 0)
            env.emplace_back(*e);
    env.emplace_back("MDBPATH=");
    std::vector<char*> envp;
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // Descriptors the host left inheritable (a window toolkit may) stay out of the reader.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The reader starts with default signal handling whatever this process has set.
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    // A process group of its own: a Ctrl-C at the terminal goes to the program, which decides
    // how the run ends; the reader ends when its pipes close.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
    std::string path = mPath;
    std::vector<std::string> arguments = mArguments;
    std::vector<char*> argv{path.data()};
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, mPath.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    mToChild = in[1];
    mFromChild = out[0];
    mErrFromChild = err[0];
    if (rc != 0) {
        CloseFd(mToChild);
        CloseFd(mFromChild);
        CloseFd(mErrFromChild);
        return Fail(JetReaderFault::StartFailed);
    }
    mPid = pid;
    // The reader waits for its first request, so the limits are in place before it reads
    // anything of the file.
    struct rlimit as = {static_cast<rlim_t>(mLimits.AddressSpaceBytes), static_cast<rlim_t>(mLimits.AddressSpaceBytes)};
    struct rlimit core = {0, 0};
    if ((mLimits.AddressSpaceBytes != 0 && ::prlimit(mPid, RLIMIT_AS, &as, nullptr) != 0) ||
        ::prlimit(mPid, RLIMIT_CORE, &core, nullptr) != 0) {
        Reap(true);
        return Fail(JetReaderFault::StartFailed);
    }
    ::fcntl(mErrFromChild, F_SETFL, ::fcntl(mErrFromChild, F_GETFL) | O_NONBLOCK);
    // Room for a whole batch of records, so that the reader can write the batch asked for
    // ahead while this side is still busy with the last one (the system may give less).
    ::fcntl(mFromChild, F_SETPIPE_SZ, 1 << 20);
    return true;
}

bool JetReaderProcess::Fail(JetReaderFault fault) {
    if (mFault == JetReaderFault::None) mFault = fault;
    return false;
}

void JetReaderProcess::DrainStderr() {
    if (mErrFromChild < 0) return;
    char buf[4096];
    for (;;) {
        ssize_t got = ::read(mErrFromChild, buf, sizeof buf);
        if (got > 0) {
            std::size_t room = mLimits.StderrCapBytes > mStderr.size() ? mLimits.StderrCapBytes - mStderr.size() : 0;
            mStderr.append(buf, std::min<std::size_t>(room, static_cast<std::size_t>(got)));
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        if (got == 0) CloseFd(mErrFromChild);
        return;
    }
}

void JetReaderProcess::Reap(bool kill) {
    if (mPid <= 0) return;
    if (kill) ::kill(mPid, SIGKILL);
    int status = 0;
    pid_t got;
    do {
        got = ::waitpid(mPid, &status, 0);
    } while (got < 0 && errno == EINTR);
    DrainStderr();
    mPid = -1;
    CloseFd(mToChild);
    CloseFd(mFromChild);
    CloseFd(mErrFromChild);
}

bool JetReaderProcess::AwaitEnd(int ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
#ifdef SYS_pidfd_open
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, mPid, 0));
#else
    const int pidfd = -1;
#endif
    bool ended = false;
    while (!ended) {
        int status = 0;
        const pid_t got = ::waitpid(mPid, &status, WNOHANG);
        if (got == mPid || (got < 0 && errno != EINTR)) {
            ended = true;
            break;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        // Woken by the exit itself (the pidfd) or by what the reader still writes to its
        // standard error, which is read meanwhile; without either, in short steps.
        pollfd fds[2];
        nfds_t n = 0;
        if (pidfd >= 0) fds[n++] = {pidfd, POLLIN, 0};
        const int iErr = mErrFromChild >= 0 ? static_cast<int>(n) : -1;
        if (iErr >= 0) fds[n++] = {mErrFromChild, POLLIN, 0};
        if (n == 0) {
            struct timespec step = {0, 1'000'000};
            nanosleep(&step, nullptr);
            continue;
        }
        const int rc = ::poll(fds, n, static_cast<int>(left));
        if (rc < 0 && errno != EINTR) break;
        if (rc > 0 && iErr >= 0 && fds[iErr].revents) DrainStderr();
    }
    if (pidfd >= 0) ::close(pidfd);
    return ended;
}

bool JetReaderProcess::Lost(JetReaderFault f) {
    // Let what the reader said on its way out arrive, then judge.
    if (f == JetReaderFault::Died) {
        // Its output is closed; give it a moment to end, then end it (a reader that closed
        // its output and went on spinning must not stall us).
        if (!AwaitEnd(1000)) {
            int status = 0;
            ::kill(mPid, SIGKILL);
            pid_t got;
            do {
                got = ::waitpid(mPid, &status, 0);
            } while (got < 0 && errno == EINTR);
        }
        mPid = -1;
        DrainStderr();
        if (LooksLikeMemoryLimit(mStderr)) f = JetReaderFault::MemoryLimit;
        CloseFd(mToChild);
        CloseFd(mFromChild);
        CloseFd(mErrFromChild);
    } else {
        Reap(true);
    }
    mUnanswered = 0;
    return Fail(f);
}

bool JetReaderProcess::Exchange(std::string_view request, std::string& answer) {
    return Send(request) && Receive(answer);
}

bool JetReaderProcess::Send(std::string_view request) {
    if (mPid <= 0) return Fail(mFault == JetReaderFault::None ? JetReaderFault::Died : mFault);
    std::string out = jetwire::Framed(request);
    const WipeOnExit wipe(out);  // an open request carries the password
    std::size_t sent = 0;
    auto deadline = Clock::now() + std::chrono::seconds(mLimits.WatchdogSeconds);
    // Requests are small and the reader reads each one before it answers, so the pipe has
    // room for them even while an answer waits to be read.
    while (sent < out.size()) {
        const Wait wait = WaitFor(mToChild, POLLOUT, deadline);
        if (wait == Wait::Timeout) return Lost(JetReaderFault::Timeout);
        if (wait == Wait::Failed) return Lost(JetReaderFault::Died);
        ssize_t put = WriteNoSigpipe(mToChild, out.data() + sent, out.size() - sent);
        if (put < 0 && errno != EINTR && errno != EAGAIN) return Lost(JetReaderFault::Died);
        if (put > 0) {
            sent += static_cast<std::size_t>(put);
            deadline = Clock::now() + std::chrono::seconds(mLimits.WatchdogSeconds);
        }
    }
    ++mUnanswered;
    return true;
}

JetReaderProcess::Wait JetReaderProcess::WaitFor(int fd, short events, Clock::time_point deadline) {
    while (true) {
        pollfd fds[2];
        nfds_t n = 0;
        fds[n++] = {fd, events, 0};
        const int iErr = mErrFromChild >= 0 ? static_cast<int>(n) : -1;
        if (iErr >= 0) fds[n++] = {mErrFromChild, POLLIN, 0};
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return Wait::Timeout;
        int rc = ::poll(fds, n, static_cast<int>(std::min<long long>(left, 1000)));
        if (rc < 0) {
            if (errno == EINTR) continue;
            return Wait::Failed;
        }
        if (rc == 0) continue;
        if (iErr >= 0 && fds[iErr].revents) DrainStderr();
        if (fds[0].revents & (events | POLLERR | POLLHUP)) return Wait::Ready;
    }
}

bool JetReaderProcess::Receive(std::string& answer) {
    answer.clear();
    if (mPid <= 0) return Fail(mFault == JetReaderFault::None ? JetReaderFault::Died : mFault);
    // An answer with no request is something the reader made up.
    if (mUnanswered == 0) return Lost(JetReaderFault::Malformed);
    jetwire::FrameReader frames(jetwire::kMaxFrame);
    frames.Begin(answer);
    auto deadline = Clock::now() + std::chrono::seconds(mLimits.WatchdogSeconds);
    while (true) {
        const Wait wait = WaitFor(mFromChild, POLLIN, deadline);
        if (wait == Wait::Timeout) return Lost(JetReaderFault::Timeout);
        if (wait == Wait::Failed) return Lost(JetReaderFault::Died);
        const auto room = frames.Room();
        const ssize_t got = ::read(mFromChild, room.data(), room.size());
        frames.Took(got > 0 ? static_cast<std::size_t>(got) : 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return Lost(JetReaderFault::Died);
        deadline = Clock::now() + std::chrono::seconds(mLimits.WatchdogSeconds);
        if (frames.State() == jetwire::FrameReader::kTooLong) return Lost(JetReaderFault::Malformed);
        if (frames.State() == jetwire::FrameReader::kWhole) {
            --mUnanswered;
            return true;
        }
    }
}

void JetReaderProcess::Stop() {
    if (mPid <= 0) return;
    // A polite end first: the reader leaves after answering kBye.
    std::string answer;
    const std::string bye = jetwire::EncodeRequest(jetwire::ByeRequest{});
    const int saved = mLimits.WatchdogSeconds;
    mLimits.WatchdogSeconds = 1;
    JetReaderFault before = mFault;
    // Answers to requests sent ahead come first; the last one is the answer to kBye.
    bool answered = Send(bye);
    while (answered && mUnanswered > 0) answered = Receive(answer);
    // After its answer to kBye the reader exits; it has 100 ms to do so before it is ended.
    if (answered && AwaitExit(mPid, mFromChild, 100)) mPid = -1;
    mFault = before;
    mLimits.WatchdogSeconds = saved;
    mUnanswered = 0;
    if (mPid > 0) Reap(true);
    CloseFd(mToChild);
    CloseFd(mFromChild);
    CloseFd(mErrFromChild);
}

}  // namespace morvane
