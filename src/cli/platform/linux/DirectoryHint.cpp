// What is wrong with a module's directory, on POSIX: stat, statvfs and access.
#include "cli/FileProbe.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace morvane {

std::string DirectoryHint(const std::string& modulePath) {
    const std::string::size_type slash = modulePath.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : modulePath.substr(0, slash);
    struct stat info {};
    if (::stat(dir.c_str(), &info) != 0) {
        if (errno == ENOENT) return "the directory '" + dir + "' does not exist";
        if (errno == ENOTDIR) return "a part of '" + dir + "' is not a directory";
        return "'" + dir + "': " + std::strerror(errno);
    }
    if (!S_ISDIR(info.st_mode)) return "'" + dir + "' is not a directory";
    struct statvfs volume {};
    if (::statvfs(dir.c_str(), &volume) == 0 && (volume.f_flag & ST_RDONLY) != 0) {
        return "the directory '" + dir + "' is on a read-only file system";
    }
    if (::access(dir.c_str(), W_OK) != 0) return "the directory '" + dir + "' is not writable";
    return {};
}

}  // namespace morvane
