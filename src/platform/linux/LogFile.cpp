#include "platform/LogFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

#include "text/Err.h"

namespace morvane::platform {

namespace {

constexpr char16_t kSource[] = u"LogFile";

[[noreturn]] void RaiseErrno(int code) {
    std::int32_t number = errc::PathFileAccess;
    switch (code) {
    case ENOENT:
    case ENOTDIR: number = errc::PathNotFound; break;
    case EACCES:
    case EPERM:
    case EROFS: number = errc::PermissionDenied; break;
    case ENOSPC:
    case EDQUOT: number = errc::DiskFull; break;
    case EIO: number = errc::DeviceIo; break;
    default: break;
    }
    Raise(number, kSource, Utf8ToText(std::generic_category().message(code)));
}

// Creates the directory and its missing parents, each with the given mode.
void MakeDirectories(const std::string& path, mode_t mode) {
    std::size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        const std::string part = path.substr(0, pos);
        if (part.empty()) continue;
        if (::mkdir(part.c_str(), mode) != 0 && errno != EEXIST) RaiseErrno(errno);
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) RaiseErrno(errno);
    if (!S_ISDIR(st.st_mode)) RaiseErrno(ENOTDIR);
}

}  // namespace

LogFile::~LogFile() {
    if (mFd >= 0) ::close(static_cast<int>(mFd));
}

void LogFile::OpenAppend(const Text& vPath) {
    if (mFd >= 0) {
        ::close(static_cast<int>(mFd));
        mFd = -1;
    }
    const std::string path = TextToUtf8(vPath);
    if (path.empty() || path.find('\0') != std::string::npos) RaiseErrno(ENOENT);
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) RaiseErrno(errno);
    mFd = fd;
}

void LogFile::Write(std::string_view bytes) {
    if (mFd < 0) RaiseErrno(EBADF);
    while (!bytes.empty()) {
        const ssize_t n = ::write(static_cast<int>(mFd), bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            RaiseErrno(errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void LogFile::Close() {
    if (mFd < 0) RaiseErrno(EBADF);
    const int fd = static_cast<int>(mFd);
    mFd = -1;
    // The descriptor is gone whatever close reports, so it is never closed twice.
    if (::close(fd) != 0 && errno != EINTR) RaiseErrno(errno);
}

namespace {

std::string StateDirectoryPath() {
    std::string base;
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg != nullptr && xdg[0] == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        base = std::string(home) + "/.local/state";
    } else {
        RaiseErrno(ENOENT);
    }
    return base + "/morvane";
}

}  // namespace

Text StateDirectory() { return Utf8ToText(StateDirectoryPath()); }

Text EnsureStateDirectory() {
    const std::string dir = StateDirectoryPath();
    MakeDirectories(dir, 0700);
    return Utf8ToText(dir);
}

std::string LogLocationHelp(const std::string& vProgramName) {
    const std::string file = vProgramName + ".txt";
    return "The log file is $XDG_STATE_HOME/morvane/" + file + " (by default\n~/.local/state/morvane/" + file +
           "), made when there is something to\nlog. The trace lines also go to the system log at debug priority\n" +
           "(journalctl SYSLOG_IDENTIFIER=" + vProgramName + ").\n";
}

}  // namespace morvane::platform
