#include "cli/TerminalPrompt.h"

#include <cctype>

#include "cli/Console.h"
#include "platform/AnswerLine.h"

namespace morvane {

TerminalPrompt::TerminalPrompt(Console& console, bool interactive, int input, const std::atomic<int>* stopSignal)
    : mConsole(console), mInteractive(interactive), mInput(input), mStopSignal(stopSignal) {}

bool TerminalPrompt::StopRequested() const { return mStopSignal != nullptr && mStopSignal->load() != 0; }

int TerminalPrompt::ReadAnswerLine(std::string& line) {
    return static_cast<int>(platform::ReadAnswerLine(mInput, line, mStopSignal, BeforeWait));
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
        const auto end = static_cast<platform::LineEnd>(ReadAnswerLine(line));
        if (end != platform::LineEnd::Line) {
            mConsole.Err("");
            return kVbAbort;
        }
        if (const int answer = AnswerOfLine(line); answer != 0) return answer;
    }
}

}  // namespace morvane
