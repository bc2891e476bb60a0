// The program's surroundings on POSIX: argv as it is, isatty, access(X_OK).
#include "platform/ProgramConsole.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace morvane::platform {

std::vector<std::string> ProgramArguments(int argc, char** argv) { return {argv + 1, argv + argc}; }

void PrepareStandardStreams() {}

bool IsTerminal(int fd) { return ::isatty(fd) == 1; }

std::string StartProblem(const std::filesystem::path& program) {
    if (::access(program.c_str(), X_OK) != 0) return std::strerror(errno);
    return {};
}

bool StartedOnItsOwnConsole(std::size_t /*argumentCount*/) { return false; }

void WaitForKeyToClose() {}

}  // namespace morvane::platform
