#pragma once
// The POSIX signals that stop a run (SIGINT, SIGTERM, SIGHUP), as a set for the waits that
// watch them (the POSIX files only).

#include <csignal>

namespace morvane {

[[nodiscard]] sigset_t StopSignalSet() noexcept;

}  // namespace morvane
