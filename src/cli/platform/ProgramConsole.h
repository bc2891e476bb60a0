#pragma once
// What the program morvane-gen needs of the system around it: its arguments as UTF-8, its
// standard streams (a Windows console gets UTF-16 through WriteConsoleW, a redirected stream
// UTF-8), whether a stream is a terminal, and whether a program file can be started.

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

}  // namespace morvane::platform
