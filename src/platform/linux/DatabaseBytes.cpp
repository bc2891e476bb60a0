// The database's bytes on POSIX: a plain read, or pread at an offset.
#include "platform/DatabaseBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>

namespace morvane::platform {

bool ReadDatabaseBytes(const std::string& path, std::string& bytes, std::size_t limit) {
    bytes.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    char buffer[1 << 16];
    while (bytes.size() < limit && in) {
        in.read(buffer, static_cast<std::streamsize>(std::min<std::size_t>(sizeof buffer, limit - bytes.size())));
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
    }
    return !in.bad();
}

std::unique_ptr<DatabaseReadFile> DatabaseReadFile::Open(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<DatabaseReadFile>(new DatabaseReadFile(fd, static_cast<std::uint64_t>(st.st_size)));
}

DatabaseReadFile::~DatabaseReadFile() { ::close(static_cast<int>(mHandle)); }

bool DatabaseReadFile::ReadAt(std::uint64_t offset, char* out, std::size_t size) {
    while (size > 0) {
        const ssize_t got = ::pread(static_cast<int>(mHandle), out, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        out += got;
        offset += static_cast<std::uint64_t>(got);
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace morvane::platform
