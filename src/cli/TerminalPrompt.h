#pragma once
// The Abort/Retry/Ignore question of a locked module, asked on the terminal:
//   File PATH is locked! [A]bort, [R]etry, [I]gnore?
// The answer is read as one line from the given descriptor; an empty line, the end of input or
// a stop signal (Ctrl-C, SIGTERM, SIGHUP) is Abort, the default button. Without a terminal
// nothing is asked and the answer is Abort. The wait watches the input and the stop signals
// together, so a signal that comes just before it begins still ends it.

#include <atomic>
#include <functional>
#include <string>

#include "generator/MorvaneHost.h"

namespace morvane {

class Console;

class TerminalPrompt final : public IPrompt {
public:
    // interactive: a terminal is there to ask (the caller decides); input: where answers come from.
    // stopSignal: the stop flag of the program (nonzero once a stop signal came); unset: none.
    TerminalPrompt(Console& console, bool interactive, int input, const std::atomic<int>* stopSignal = nullptr);
    int AbortRetryIgnore(const Text& message, const Text& title) override;

    // How many times the question came, and its last message (UTF-8).
    [[nodiscard]] int Asked() const noexcept { return mAsked; }
    [[nodiscard]] const std::string& LastMessage() const noexcept { return mLastMessage; }

    // The answer a typed line stands for; 0 when it is none of them.
    [[nodiscard]] static int AnswerOfLine(const std::string& line);

    // For tests: runs right before every wait for input, with the stop signals blocked (a
    // signal raised here is delivered inside the wait).
    std::function<void()> BeforeWait;

private:
    [[nodiscard]] bool StopRequested() const;
    int ReadAnswerLine(std::string& line);

    Console& mConsole;
    bool mInteractive;
    int mInput;
    const std::atomic<int>* mStopSignal;
    int mAsked = 0;
    std::string mLastMessage;
};

}  // namespace morvane
