#pragma once
// Reading the answer to the locked-file question: one line from the input, a wait that the stop
// signals (Ctrl-C, SIGTERM, SIGHUP; on Windows Ctrl-C and Ctrl-Break) end as well. A stop that
// comes just before the wait begins still ends it.

#include <atomic>
#include <functional>
#include <string>

namespace morvane::platform {

enum class LineEnd { Line, EndOfInput, Interrupted };

// input: a file descriptor (0: standard input). stopSignal: nonzero once a stop came (unset:
// the wait ends only at a signal's interruption, on POSIX). beforeWait: runs right before every
// wait (tests; on POSIX with the stop signals blocked, so that one raised there arrives in the
// wait). The line is without its line end.
[[nodiscard]] LineEnd ReadAnswerLine(int input, std::string& line, const std::atomic<int>* stopSignal,
                                     const std::function<void()>& beforeWait);

}  // namespace morvane::platform
