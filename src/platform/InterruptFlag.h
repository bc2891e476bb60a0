#pragma once
// Stopping the command line: the first SIGINT (Ctrl-C), SIGTERM or SIGHUP only records the
// signal, which the run reads at its next cancel question (or the locked-file question, which
// waits for input and these signals together); a second one ends the program at once with
// 128 + its number. On Windows, Ctrl-C and Ctrl-Break (SetConsoleCtrlHandler) count as SIGINT.

#include <atomic>

namespace morvane {

class InterruptFlag {
public:
    // Installs the handlers (POSIX: without SA_RESTART, so a wait for an answer returns).
    static void Install();
    [[nodiscard]] static bool Raised() noexcept;
    // The number of the first stop signal; 0 while none came. For the run's cancel question.
    [[nodiscard]] static const std::atomic<int>& Flag() noexcept;
};

}  // namespace morvane
