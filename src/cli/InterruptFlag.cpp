#include "cli/InterruptFlag.h"

#include <csignal>
#include <unistd.h>

namespace morvane {

namespace {

std::atomic<bool> gInterrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");

extern "C" void OnInterrupt(int) {
    if (gInterrupted.exchange(true)) {
        ::_exit(130);
    }
}

}  // namespace

void InterruptFlag::Install() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    ::sigaction(SIGINT, &action, nullptr);
}

bool InterruptFlag::Raised() noexcept { return gInterrupted.load(); }

const std::atomic<bool>& InterruptFlag::Flag() noexcept { return gInterrupted; }

}  // namespace morvane
