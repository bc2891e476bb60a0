#pragma once
// Ctrl-C for the command line: the first SIGINT only raises a flag that the run reads at its
// next cancel question; a second SIGINT ends the program at once with status 130.

#include <atomic>

namespace morvane {

class InterruptFlag {
public:
    // Installs the SIGINT handler (without SA_RESTART, so a read waiting for an answer returns).
    static void Install();
    [[nodiscard]] static bool Raised() noexcept;
    // The flag itself, for the run's cancel question.
    [[nodiscard]] static const std::atomic<bool>& Flag() noexcept;
};

}  // namespace morvane
