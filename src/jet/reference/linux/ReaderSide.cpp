// The reader's pipes on POSIX: read(0) and write(1), retried after EINTR.
#include "jet/reference/ReaderSide.h"

#include <sys/prctl.h>

#include <cerrno>
#include <csignal>

#include <unistd.h>

namespace morvane::platform {

bool PrepareReaderSide() {
    // The reader lives in its own process group; should the program die while the file's
    // reading is stuck, the reader goes with it.
    const pid_t parent = ::getppid();
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) return false;
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}

long ReadRequestBytes(char* data, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(0, data, size);
        if (got < 0 && errno == EINTR) continue;
        return static_cast<long>(got);
    }
}

bool WriteAnswerBytes(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t put = ::write(1, data, size);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        data += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

}  // namespace morvane::platform
