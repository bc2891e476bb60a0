#include "cli/TerminalPrompt.h"

#include <cctype>
#include <cerrno>
#include <unistd.h>

#include "cli/Console.h"

namespace morvane {

namespace {

enum class LineEnd { Line, EndOfInput, Interrupted };

LineEnd ReadLine(int fd, std::string& line) {
    line.clear();
    for (;;) {
        char c = 0;
        const ssize_t n = ::read(fd, &c, 1);
        if (n == 1) {
            if (c == '\n') return LineEnd::Line;
            line.push_back(c);
            continue;
        }
        if (n == 0) return LineEnd::EndOfInput;
        // Ctrl-C interrupts the read: the signal handler installs without SA_RESTART.
        if (errno == EINTR) return LineEnd::Interrupted;
        return LineEnd::EndOfInput;
    }
}

}  // namespace

TerminalPrompt::TerminalPrompt(Console& console, bool interactive, int input)
    : mConsole(console), mInteractive(interactive), mInput(input) {}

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
        const LineEnd end = ReadLine(mInput, line);
        if (end != LineEnd::Line) {
            mConsole.Err("");
            return kVbAbort;
        }
        if (const int answer = AnswerOfLine(line); answer != 0) return answer;
    }
}

}  // namespace morvane
