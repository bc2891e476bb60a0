// The database file on POSIX: opened without blocking, looked at through the descriptor,
// resolved with realpath.
#include "jet/platform/DatabaseFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "jet/JetSchemaEngine.h"
#include "jet/JetValues.h"
#include "text/Err.h"

namespace morvane::platform {

std::string CheckedDatabasePath(const Text& path) {
    const std::string utf8 = TextToUtf8(path);
    // Opened without blocking (a FIFO would block a plain open) and looked at through the
    // descriptor, so that what is checked is what is there.
    const int fd = utf8.empty() ? -1 : ::open(utf8.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int err = errno;
        if (utf8.empty() || err == ENOENT || err == ENOTDIR)
            Raise(jeterr::CouldNotFindFile, jetsource::kSource, u"Could not find file '" + path + u"'.");
        Raise(jeterr::CannotOpen, jetsource::kSource,
              u"The database file '" + path + u"' cannot be opened: " + Utf8ToText(std::strerror(err)) + u".");
    }
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    if (!regular)
        Raise(jeterr::UnrecognizedFormat, jetsource::kSource,
              u"The database file '" + path + u"' is not supported: it is not a regular file.");
    char resolved[PATH_MAX];
    if (!::realpath(utf8.c_str(), resolved))
        Raise(jeterr::CouldNotFindFile, jetsource::kSource, u"Could not find file '" + path + u"'.");
    return resolved;
}

}  // namespace morvane::platform
