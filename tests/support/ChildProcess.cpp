#include "support/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace morvane::testkit {

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const ChildOptions& options) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    int errPipe[2] = {-1, -1};
    int master = -1;
    int slave = -1;
    int in[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.Terminal) {
        if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
        ::fcntl(master, F_SETFD, FD_CLOEXEC);
        ::fcntl(slave, F_SETFD, FD_CLOEXEC);
        posix_spawn_file_actions_adddup2(&actions, slave, 0);
        posix_spawn_file_actions_adddup2(&actions, slave, 2);
    } else {
        if (::pipe2(errPipe, O_CLOEXEC) != 0 || ::pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    }
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    if (!options.WorkingDirectory.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, options.WorkingDirectory.c_str());
    }
    // The child starts with SIGINT at its default, whatever the test runner set.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    short flags = POSIX_SPAWN_SETSIGDEF;
    if (options.OwnProcessGroup) {
        flags |= POSIX_SPAWN_SETPGROUP;
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    posix_spawnattr_setflags(&attributes, flags);

    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // A spawned child takes the file-size limit and an ignored SIGXFSZ from this process: both
    // are set for the moment of the spawn and put back after it.
    rlimit savedLimit{};
    struct sigaction savedAction {};
    if (options.FileSizeLimit) {
        ::getrlimit(RLIMIT_FSIZE, &savedLimit);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, &savedAction);
        const rlimit limit{*options.FileSizeLimit, savedLimit.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<std::string> environment;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const std::string& set : options.Environment) {
            const auto equals = set.find('=');
            replaced = replaced || entry.compare(0, equals + 1, set, 0, equals + 1) == 0;
        }
        if (!replaced) environment.push_back(entry);
    }
    environment.insert(environment.end(), options.Environment.begin(), options.Environment.end());
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    const int rc = ::posix_spawn(&mPid, args[0], &actions, &attributes, args.data(), envp.data());
    if (options.FileSizeLimit) {
        ::setrlimit(RLIMIT_FSIZE, &savedLimit);
        ::sigaction(SIGXFSZ, &savedAction, nullptr);
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(out[1]);
    mOutFd = out[0];
    if (options.Terminal) {
        ::close(slave);
        mErrFd = master;
    } else {
        ::close(errPipe[1]);
        ::close(in[0]);
        mErrFd = errPipe[0];
        if (!options.Input.empty()) {
            [[maybe_unused]] const auto written = ::write(in[1], options.Input.data(), options.Input.size());
        }
        ::close(in[1]);
    }
    if (rc != 0) {
        mPid = -1;
        throw std::runtime_error("posix_spawn " + argv[0]);
    }
}

ChildProcess::~ChildProcess() {
    if (mPid > 0 && !mExited) {
        ::kill(mPid, SIGKILL);
        ::waitpid(mPid, nullptr, 0);
    }
    if (mOutFd >= 0) ::close(mOutFd);
    if (mErrFd >= 0) ::close(mErrFd);
}

void ChildProcess::Pump(int timeoutMs) {
    pollfd fds[2] = {{mOutFd, POLLIN, 0}, {mErrFd, POLLIN, 0}};
    if (::poll(fds, 2, timeoutMs) <= 0) return;
    char buffer[65536];
    for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
        const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
        if (n > 0) {
            (i == 0 ? mOut : mErr).append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            // The end of a pipe, or EIO on the master once the terminal's last user is gone.
            ::close(fds[i].fd);
            (i == 0 ? mOutFd : mErrFd) = -1;
        }
    }
}

int ChildProcess::Wait(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!mExited) {
        int status = 0;
        const pid_t done = ::waitpid(mPid, &status, WNOHANG);
        if (done == mPid) {
            mExited = true;
            mStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(mPid, SIGKILL);
            ::waitpid(mPid, nullptr, 0);
            mExited = true;
            mStatus = -1;
            break;
        }
        if (mOutFd >= 0 || mErrFd >= 0) Pump(20);
        else ::usleep(10000);
    }
    // What is still in the pipes.
    while (mOutFd >= 0 || mErrFd >= 0) {
        const int outBefore = mOutFd;
        const int errBefore = mErrFd;
        const std::size_t sizeBefore = mOut.size() + mErr.size();
        Pump(50);
        if (outBefore == mOutFd && errBefore == mErrFd && sizeBefore == mOut.size() + mErr.size()) break;
    }
    return mStatus;
}

bool ChildProcess::WaitFor(const std::string& text, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (mErr.find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline || mErrFd < 0) return mErr.find(text) != std::string::npos;
        Pump(20);
    }
    return true;
}

void ChildProcess::TypeOnTerminal(const std::string& text) {
    [[maybe_unused]] const auto written = ::write(mErrFd, text.data(), text.size());
}

void ChildProcess::Signal(int signal) {
    if (mPid > 0 && !mExited) ::kill(mPid, signal);
}

void ChildProcess::SignalGroup(int signal) {
    if (mPid > 0 && !mExited) ::kill(-mPid, signal);
}

ChildResult RunToEnd(const std::vector<std::string>& argv, std::chrono::milliseconds timeout,
                     const ChildOptions& options) {
    ChildProcess child(argv, options);
    ChildResult r;
    r.Status = child.Wait(timeout);
    r.Out = child.Out();
    r.Err = child.Err();
    return r;
}

}  // namespace morvane::testkit
