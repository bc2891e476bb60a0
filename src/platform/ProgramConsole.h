#pragma once
// What the program morvane-gen needs of the system around it: its arguments as UTF-8, its
// standard streams (a Windows console gets UTF-16 through WriteConsoleW, a redirected stream
// UTF-8), whether a stream is a terminal, and whether a program file can be started.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace morvane::platform {

// The arguments after the program's name, as UTF-8 (Windows: from the UTF-16 command line).
[[nodiscard]] std::vector<std::string> ProgramArguments(int argc, char** argv);
// Prepares std::cout and std::cerr for UTF-8 text (nothing to do on POSIX).
void PrepareStandardStreams();
// True when the descriptor (0, 1, 2) is a terminal or console.
[[nodiscard]] bool IsTerminal(int fd);
// Why the program file cannot be started; empty when it can.
[[nodiscard]] std::string StartProblem(const std::filesystem::path& program);

// Whether the program should show its help and wait for a key before its console goes: when
// it was started without arguments on a console made for it alone (the program is the only
// one attached to it, as after a double-click in Explorer) and its input and output are that
// console. A console shared with a shell, an argument or a redirected stream means a user who
// typed the command or a script: the program runs as usual.
[[nodiscard]] constexpr bool HoldConsoleForHelp(unsigned long consoleProcessCount, std::size_t argumentCount,
                                                bool inputAndOutputAreTheConsole) {
    return consoleProcessCount == 1 && argumentCount == 0 && inputAndOutputAreTheConsole;
}
// HoldConsoleForHelp for this process (Windows; always false elsewhere, where no console is
// made for a program).
[[nodiscard]] bool StartedOnItsOwnConsole(std::size_t argumentCount);
// Says on standard output that a key closes the window and waits for one key on the console.
void WaitForKeyToClose();

}  // namespace morvane::platform
