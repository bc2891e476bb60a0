// The answer line on POSIX: ppoll on the input with the stop signals unblocked only inside it.
#include "platform/AnswerLine.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <unistd.h>

#include "platform/linux/StopSignals.h"

namespace morvane::platform {

namespace {

// Blocks the stop signals for the scope; the wait unblocks them only while it sleeps.
class StopSignalsBlocked {
public:
    StopSignalsBlocked() {
        const sigset_t stops = StopSignalSet();
        ::pthread_sigmask(SIG_BLOCK, &stops, &mOld);
        mWaitMask = mOld;
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigdelset(&mWaitMask, signal);
    }
    ~StopSignalsBlocked() { ::pthread_sigmask(SIG_SETMASK, &mOld, nullptr); }
    StopSignalsBlocked(const StopSignalsBlocked&) = delete;
    StopSignalsBlocked& operator=(const StopSignalsBlocked&) = delete;
    [[nodiscard]] const sigset_t* WaitMask() const { return &mWaitMask; }

private:
    sigset_t mOld;
    sigset_t mWaitMask;
};

}  // namespace

// A stop signal that comes at any moment after the flag was last looked at stays pending until
// ppoll unblocks it, and then ends the wait: none is lost between the question and the wait.
LineEnd ReadAnswerLine(int input, std::string& line, const std::atomic<int>* stopSignal,
                       const std::function<void()>& beforeWait) {
    line.clear();
    const StopSignalsBlocked blocked;
    for (;;) {
        if (stopSignal != nullptr && stopSignal->load() != 0) return LineEnd::Interrupted;
        if (beforeWait) beforeWait();
        pollfd wanted{input, POLLIN, 0};
        const int ready = ::ppoll(&wanted, 1, nullptr, blocked.WaitMask());
        if (ready < 0) {
            if (errno == EINTR) {
                if (stopSignal == nullptr) return LineEnd::Interrupted;
                continue;  // the flag decides
            }
            return LineEnd::EndOfInput;
        }
        char c = 0;
        const ssize_t n = ::read(input, &c, 1);
        if (n == 1) {
            if (c == '\n') return LineEnd::Line;
            line.push_back(c);
            continue;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        return LineEnd::EndOfInput;
    }
}

}  // namespace morvane::platform
