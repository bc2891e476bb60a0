#pragma once
// Another program started by this one: the one call that starts a process. Either let go at
// once (a program that runs on its own, as the debug viewer), or spoken to over pipes under
// resource limits and ended with this program (the tests' reference reader).
//
// Ended with this program: on Windows by its Job object; on Linux its pipes close, and a child
// that must not outlive this program for a moment asks for that itself (PR_SET_PDEATHSIG, as
// the reader program does).
//
// Linux: posix_spawn (no fork in a multi-threaded process) with default signal handling,
// descriptors beyond the three standard ones closed, limits set with prlimit before the child
// reads its first request, pipes watched with poll and the end with a pidfd.
// Windows: CreateProcessW with the full path as the application (no search order picks another
// file of the name), only the child's pipe ends inherited, in a Job object that carries the
// memory limit and ends the child when the last handle to it closes (this program's end too),
// overlapped pipes so that every wait has its deadline.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "text/Text.h"

namespace morvane::platform {

// The window show state asked for: normal size, the active window stays active.
inline constexpr int kShowNoActivate = 4;
// The show state a program gets when nobody asks for one.
inline constexpr int kShowNormal = 1;

struct ChildSpec {
    Text Program;                 // the program file, started as it is named (no search)
    Text Name;                    // the name it is started under (its argv[0]); empty: Program
    std::vector<Text> Arguments;  // after the name

    // Changes to this program's environment for the child: "NAME=VALUE" sets NAME, a bare
    // "NAME" removes it.
    std::vector<std::string> Environment;

    // Let go at once: no pipes, standard input from the null device, this program's standard
    // output and error, a session of its own (Windows: a process group of its own, no handle
    // inherited); it runs on after this program ends and is reaped when it ends (no zombie stays
    // behind). The fields after ShowState do not apply to it.
    bool Detached = false;
    // Windows: the show state of its first window. X11 gives the starter no say over the new
    // program's first window, so Linux accepts it for the callers' sake only.
    int ShowState = kShowNormal;

    // Linux: RLIMIT_AS; Windows: the Job object's process memory limit. 0: none. Core dumps are
    // off either way (Linux: RLIMIT_CORE 0; Windows: no error dialogs, an unhandled exception
    // ends the child).
    std::uint64_t AddressSpaceBytes = 0;
    std::size_t StderrCapBytes = 16 * 1024;  // kept of its standard error; the rest is read and let go
    // Room asked for in the pipe of its standard output (the system may give less).
    std::size_t OutputPipeBytes = 64 * 1024;
};

// Why a start failed.
struct ChildStartFailure {
    // 53 "File not found", 70 "Permission denied" or 75 "Path/File access error".
    std::int32_t Number = 0;
    std::string Step;    // the call that failed ("posix_spawn", "CreateProcessW", "the pipes", ...)
    std::string Reason;  // the system's code or word for it (Windows: "Windows error N")
    Text Message;        // the system's message for it, as the user reads it
};

// How a wait on a pipe ended. Ended: the pipe broke or closed, or the child ended.
enum class ChildWait { Ready, Timeout, Ended };

class ChildProcess {
public:
    using Deadline = std::chrono::steady_clock::time_point;

    ChildProcess();
    ~ChildProcess();  // kills and reaps a child on pipes that still runs
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts the program; false when that fails (Failure() says why). A detached child is let
    // go at once: Running() stays false. A child that still runs is killed first.
    bool Start(const ChildSpec& start);
    [[nodiscard]] const ChildStartFailure& Failure() const noexcept;
    // A child on pipes that has not been reaped yet.
    [[nodiscard]] bool Running() const noexcept;

    // Moves up to size bytes to its standard input, or from its standard output; Ready with
    // moved > 0, or Timeout at the deadline, or Ended. Its standard error is read meanwhile.
    ChildWait Write(const char* data, std::size_t size, std::size_t& moved, Deadline deadline);
    ChildWait Read(char* data, std::size_t size, std::size_t& moved, Deadline deadline);
    // Waits up to ms for the child to end, reading its standard error meanwhile, and reaps it;
    // true when it has ended (or was not running).
    bool AwaitEnd(std::chrono::milliseconds ms);
    // Ends the child at once and reaps it, with what it still wrote to its standard error.
    void Kill();

    // What was kept of its standard error (up to StderrCapBytes), also after its end.
    [[nodiscard]] const std::string& Stderr() const noexcept;
    // Whether the system tells that the child's memory reached its limit, once it has ended
    // (Windows: the Job's peak came within 64 MB of it; Linux tells nothing: false).
    [[nodiscard]] bool ReachedMemoryLimit() const noexcept;

private:
    struct Native;  // the process, its pipes and its limits, in each system's own terms
    std::unique_ptr<Native> mNative;
};

}  // namespace morvane::platform
