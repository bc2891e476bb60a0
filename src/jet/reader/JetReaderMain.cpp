// morvane-jet-reader: answers the Jet schema source's requests over stdin/stdout, one frame
// per request and per answer (see JetProtocol.h). Started by JetSchemaEngine only; it reads
// one file and keeps no state beyond the open file.

#include <sys/prctl.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <string>

#include <unistd.h>

#include "jet/JetProtocol.h"
#include "jet/reader/JetFileSession.h"

namespace {

bool ReadAll(int fd, char* buf, std::size_t n) {
    while (n > 0) {
        ssize_t got = ::read(fd, buf, n);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        buf += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

bool WriteAll(int fd, const char* buf, std::size_t n) {
    while (n > 0) {
        ssize_t put = ::write(fd, buf, n);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        buf += put;
        n -= static_cast<std::size_t>(put);
    }
    return true;
}

}  // namespace

int main() {
    // The reader lives in its own process group; should the program die while libmdb is stuck,
    // the reader goes with it.
    const pid_t parent = getppid();
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) return 0;
    std::signal(SIGPIPE, SIG_IGN);
    morvane::jetreader::JetFileSession session;
    std::string payload;
    while (!session.Finished()) {
        unsigned char len[4];
        if (!ReadAll(0, reinterpret_cast<char*>(len), 4)) return 0;
        std::uint32_t n = len[0] | (len[1] << 8) | (len[2] << 16) | (static_cast<std::uint32_t>(len[3]) << 24);
        if (n > 1024u * 1024u) return 2;  // requests are small
        payload.resize(n);
        if (!ReadAll(0, payload.data(), n)) return 0;
        std::string answer = session.Handle(payload);
        morvane::jetwire::Writer w;
        w.U32(static_cast<std::uint32_t>(answer.size()));
        if (!WriteAll(1, w.Payload().data(), w.Size()) || !WriteAll(1, answer.data(), answer.size())) return 0;
    }
    return 0;
}
