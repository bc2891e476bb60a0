// The stop events on Windows: Ctrl-C and Ctrl-Break through SetConsoleCtrlHandler, recorded as
// SIGINT (exit status 130). The handler runs on a thread of its own that the system starts; a
// second event ends the program at once. The stop event lets a wait for input end with them.
#include "platform/InterruptFlag.h"

#include "platform/win32/StopEvent.h"
#include "platform/win32/Win32.h"

namespace morvane {

namespace {

constexpr int kSigInt = 2;  // the number Ctrl-C has on POSIX: the same exit status, 130

std::atomic<int> gStopSignal{0};

BOOL WINAPI OnConsoleControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;  // closing, log-off: the default
    int none = 0;
    if (!gStopSignal.compare_exchange_strong(none, kSigInt)) ::ExitProcess(128 + kSigInt);
    if (const HANDLE stop = StopEvent(); stop != nullptr) ::SetEvent(stop);
    return TRUE;
}

}  // namespace

HANDLE StopEvent() noexcept {
    static const HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);  // manual reset, never closed
    return event;
}

void InterruptFlag::Install() {
    (void)StopEvent();
    ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

bool InterruptFlag::Raised() noexcept { return gStopSignal.load() != 0; }

const std::atomic<int>& InterruptFlag::Flag() noexcept { return gStopSignal; }

}  // namespace morvane
