// The stop signals on POSIX: sigaction for SIGINT, SIGTERM and SIGHUP.
#include "platform/InterruptFlag.h"

#include <csignal>
#include <unistd.h>

#include "platform/linux/StopSignals.h"

namespace morvane {

namespace {

std::atomic<int> gStopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void OnStopSignal(int signal) {
    int none = 0;
    if (!gStopSignal.compare_exchange_strong(none, signal)) ::_exit(128 + signal);
}

}  // namespace

void InterruptFlag::Install() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // One handler at a time: a SIGTERM during the handler of SIGINT waits for it.
    for (const int signal : kStopSignals) sigaddset(&action.sa_mask, signal);
    action.sa_flags = 0;
    for (const int signal : kStopSignals) ::sigaction(signal, &action, nullptr);
}

bool InterruptFlag::Raised() noexcept { return gStopSignal.load() != 0; }

const std::atomic<int>& InterruptFlag::Flag() noexcept { return gStopSignal; }

sigset_t StopSignalSet() noexcept {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kStopSignals) sigaddset(&set, signal);
    return set;
}

}  // namespace morvane
