#pragma once
// The Abort/Retry/Ignore question of a locked module, asked on the terminal:
//   File PATH is locked! [A]bort, [R]etry, [I]gnore?
// The answer is read as one line from the given descriptor; an empty line, the end of input or
// an interrupted read (Ctrl-C) is Abort, the default button. Without a terminal nothing is
// asked and the answer is Abort.

#include <string>

#include "generator/MorvaneHost.h"

namespace morvane {

class Console;

class TerminalPrompt final : public IPrompt {
public:
    // interactive: a terminal is there to ask (the caller decides); input: where answers come from.
    TerminalPrompt(Console& console, bool interactive, int input);
    int AbortRetryIgnore(const Text& message, const Text& title) override;

    // How many times the question came, and its last message (UTF-8).
    [[nodiscard]] int Asked() const noexcept { return mAsked; }
    [[nodiscard]] const std::string& LastMessage() const noexcept { return mLastMessage; }

    // The answer a typed line stands for; 0 when it is none of them.
    [[nodiscard]] static int AnswerOfLine(const std::string& line);

private:
    Console& mConsole;
    bool mInteractive;
    int mInput;
    int mAsked = 0;
    std::string mLastMessage;
};

}  // namespace morvane
