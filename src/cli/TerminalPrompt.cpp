#include "cli/TerminalPrompt.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <unistd.h>

#include "cli/Console.h"
#include "cli/InterruptFlag.h"

namespace morvane {

namespace {

enum class LineEnd { Line, EndOfInput, Interrupted };

// Blocks the stop signals for the scope; the wait unblocks them only while it sleeps.
class StopSignalsBlocked {
public:
    StopSignalsBlocked() {
        const sigset_t stops = InterruptFlag::StopSignals();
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


TerminalPrompt::TerminalPrompt(Console& console, bool interactive, int input, const std::atomic<int>* stopSignal)
    : mConsole(console), mInteractive(interactive), mInput(input), mStopSignal(stopSignal) {}

bool TerminalPrompt::StopRequested() const { return mStopSignal != nullptr && mStopSignal->load() != 0; }

// A stop signal that comes at any moment after the flag was last looked at stays pending until
// ppoll unblocks it, and then ends the wait: none is lost between the question and the wait.
int TerminalPrompt::ReadAnswerLine(std::string& line) {
    line.clear();
    const StopSignalsBlocked blocked;
    for (;;) {
        if (StopRequested()) return static_cast<int>(LineEnd::Interrupted);
        if (BeforeWait) BeforeWait();
        pollfd wanted{mInput, POLLIN, 0};
        const int ready = ::ppoll(&wanted, 1, nullptr, blocked.WaitMask());
        if (ready < 0) {
            if (errno == EINTR) {
                if (mStopSignal == nullptr) return static_cast<int>(LineEnd::Interrupted);
                continue;  // the flag decides
            }
            return static_cast<int>(LineEnd::EndOfInput);
        }
        char c = 0;
        const ssize_t n = ::read(mInput, &c, 1);
        if (n == 1) {
            if (c == '\n') return static_cast<int>(LineEnd::Line);
            line.push_back(c);
            continue;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        return static_cast<int>(LineEnd::EndOfInput);
    }
}

int TerminalPrompt::AnswerOfLine(const std::string& line) {
    std::size_t i = 0;
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    std::size_t j = line.size();
    while (j > i && std::isspace(static_cast<unsigned char>(line[j - 1]))) --j;
    const std::string word = line.substr(i, j - i);
    if (word.empty()) return kVbAbort;
    std::string lower;
    for (char c : word) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    if (lower == "a" || lower == "abort") return kVbAbort;
    if (lower == "r" || lower == "retry") return kVbRetry;
    if (lower == "i" || lower == "ignore") return kVbIgnore;
    return 0;
}

int TerminalPrompt::AbortRetryIgnore(const Text& message, const Text& /*title*/) {
    ++mAsked;
    mLastMessage = TextToUtf8(message);
    if (!mInteractive) return kVbAbort;
    std::string line;
    for (;;) {
        mConsole.Ask(mLastMessage + " [A]bort, [R]etry, [I]gnore? ");
        const auto end = static_cast<LineEnd>(ReadAnswerLine(line));
        if (end != LineEnd::Line) {
            mConsole.Err("");
            return kVbAbort;
        }
        if (const int answer = AnswerOfLine(line); answer != 0) return answer;
    }
}

}  // namespace morvane
