#pragma once
// A program run as a child process for the tests, as a user would run it: arguments, a working
// directory, standard output and error on pipes, and optionally standard input and error on a
// pseudo terminal (so that the program sees a terminal there).

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/types.h>

namespace morvane::testkit {

struct ChildOptions {
    std::string WorkingDirectory;  // empty: the test's own
    bool Terminal = false;         // standard input and error on a pseudo terminal
    std::string Input;             // written to standard input (a pipe) when there is no terminal
    bool OwnProcessGroup = false;  // the child leads a process group, as a shell's foreground job
    // A limit on the size of the files the child writes (RLIMIT_FSIZE), with SIGXFSZ ignored, so
    // that a write past it fails with EFBIG instead of killing the child.
    std::optional<rlim_t> FileSizeLimit;
    // Variables set for the child ("NAME=VALUE"), in place of this process's of the same name.
    std::vector<std::string> Environment;
};

class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& argv, const ChildOptions& options = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Waits for the end (killing the child after the timeout); the exit status, or 128 + the
    // signal that ended it, or -1 when it had to be killed.
    int Wait(std::chrono::milliseconds timeout = std::chrono::seconds(60));
    // Reads output until the terminal (or, without one, standard error) shows the text.
    bool WaitFor(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(30));
    void TypeOnTerminal(const std::string& text);
    void Signal(int signal);
    // To the child's whole process group, as a terminal sends Ctrl-C (needs OwnProcessGroup).
    void SignalGroup(int signal);

    [[nodiscard]] const std::string& Out() const { return mOut; }
    // Standard error, or with a terminal what the terminal showed.
    [[nodiscard]] const std::string& Err() const { return mErr; }
    [[nodiscard]] pid_t Pid() const { return mPid; }

private:
    void Pump(int timeoutMs);

    pid_t mPid = -1;
    int mOutFd = -1;
    int mErrFd = -1;  // the pipe, or the terminal's master side
    bool mExited = false;
    int mStatus = -1;
    std::string mOut;
    std::string mErr;
};

// What a program run to its end gave: its status (as ChildProcess::Wait), output and error.
struct ChildResult {
    int Status = -1;
    std::string Out, Err;
};

// Runs argv to its end (killing it after the timeout) and keeps what it gave.
[[nodiscard]] ChildResult RunToEnd(const std::vector<std::string>& argv,
                                   std::chrono::milliseconds timeout = std::chrono::seconds(60),
                                   const ChildOptions& options = {});

}  // namespace morvane::testkit
