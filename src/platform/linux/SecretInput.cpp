// The password's ways in on POSIX: the environment, and the terminal with ECHO off.
#include "platform/SecretInput.h"

#include <cstdlib>
#include <cstring>
#include <termios.h>
#include <unistd.h>

namespace morvane::platform {

Secret TakePasswordVariable() {
    char* value = std::getenv(kPasswordVariable);
    if (value == nullptr) return Secret();
    Secret secret = Secret::FromUtf8(value);
    // The value is cleared where it lies (for the variables the program started with, the area
    // that /proc/PID/environ shows), then the variable is removed.
    SecureWipe(value, std::strlen(value));
    ::unsetenv(kPasswordVariable);
    return secret;
}

namespace {

// The terminal's echo off for the scope (nothing when the input is no terminal).
class EchoOff {
public:
    explicit EchoOff(int input) : mInput(input) {
        if (::tcgetattr(input, &mSaved) != 0) return;
        termios quiet = mSaved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
        mOff = ::tcsetattr(input, TCSAFLUSH, &quiet) == 0;
    }
    ~EchoOff() {
        if (mOff) ::tcsetattr(mInput, TCSANOW, &mSaved);  // what is typed after the line is kept
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    int mInput;
    termios mSaved{};
    bool mOff = false;
};

}  // namespace

LineEnd ReadSecretLine(int input, std::string& line, const std::atomic<int>* stopSignal,
                       const std::function<void()>& beforeWait, const std::function<void()>& prompt) {
    const EchoOff quiet(input);
    // Only now that nothing typed is shown any more: what is typed after the question stays
    // hidden.
    if (prompt) prompt();
    return ReadAnswerLine(input, line, stopSignal, beforeWait);
}

}  // namespace morvane::platform
