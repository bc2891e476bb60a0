// The database file on POSIX: opened without blocking, looked at through the descriptor,
// resolved with realpath, and handed on open.
#include "platform/DatabaseFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace morvane::platform {

DatabaseFileCheck CheckDatabaseFile(const Text& path) {
    using Outcome = DatabaseFileCheck::Outcome;
    const std::string utf8 = TextToUtf8(path);
    // Opened without blocking (a FIFO would block a plain open) and looked at through the
    // descriptor, so that what is checked is what is there.
    const int fd = utf8.empty() ? -1 : ::open(utf8.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int err = errno;
        if (utf8.empty() || err == ENOENT || err == ENOTDIR) return {Outcome::NotFound, {}, {}};
        return {Outcome::CannotOpen, {}, Utf8ToText(std::strerror(err))};
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return {Outcome::NotRegular, {}, {}};
    }
    std::shared_ptr<DatabaseReadFile> file = DatabaseReadFile::Adopt(fd, static_cast<std::uint64_t>(st.st_size));
    char resolved[PATH_MAX];
    if (!::realpath(utf8.c_str(), resolved)) return {Outcome::NotFound, {}, {}};
    return {Outcome::Ok, resolved, {}, std::move(file)};
}

}  // namespace morvane::platform
