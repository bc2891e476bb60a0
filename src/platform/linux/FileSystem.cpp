// The real file layer: POSIX calls, errno turned into the Basic error numbers.
#include "platform/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "text/Err.h"
#include "text/modTool.h"

namespace morvane {

namespace {

// True when the directory part of the path is missing (or is no directory).
bool DirectoryMissing(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return false;
    const std::string dir = slash == 0 ? std::string("/") : path.substr(0, slash);
    struct stat st {};
    return ::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode);
}

// The directory part of a path ("." for a bare name).
std::string DirectoryOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

[[noreturn]] void RaiseErrno(int err, const char16_t* operation, const std::string& path, bool directoryMissing) {
    const int number = ErrorNumberOfErrno(err, directoryMissing);
    if (err == EACCES || err == EPERM || err == EROFS) {
        // Refused, not in use: the folder (or the file) cannot be written, and no retry helps.
        const std::string dir = DirectoryOf(path);
        const char16_t* reason = err == EROFS ? u"read-only file system" : u"permission denied";
        if (err == EROFS || ::access(dir.c_str(), W_OK) != 0) {
            Raise(number, operation,
                  Text(reason) + u": the folder '" + Utf8ToText(dir) + u"' cannot be written to: " + Utf8ToText(path));
        }
        Raise(number, operation, Text(reason) + u": " + Utf8ToText(path));
    }
    Raise(number, operation, StandardDescription(number) + u": " + Utf8ToText(path));
}

std::string Native(const Text& path) {
    std::string native = TextToUtf8(path);
    if (native.empty() || native.find('\0') != std::string::npos) {
        Raise(errc::PathFileAccess, u"FileSystem", StandardDescription(errc::PathFileAccess) + u": " + path);
    }
    return native;
}

class RealTextStream final : public ITextStream {
public:
    RealTextStream(int fd, std::string path) : mFd(fd), mPath(std::move(path)) {}
    ~RealTextStream() override {
        if (mFd >= 0) ::close(mFd);
    }

    void Write(TextView text) override {
        if (mFd < 0) Raise(errc::InvalidCall, u"TextStream.Write", u"The stream is closed");
        const std::string bytes = TextToAnsi(text);
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(mFd, bytes.data() + done, bytes.size() - done);
            if (n < 0) {
                if (errno == EINTR) continue;
                RaiseErrno(errno, u"TextStream.Write", mPath, false);
            }
            done += static_cast<std::size_t>(n);
        }
    }

    // Closing a closed stream does nothing, so that a repeated close after a failure is safe.
    void Close() override {
        if (mFd < 0) return;
        const int fd = mFd;
        mFd = -1;  // the descriptor is gone even when close reports a failure
        if (::close(fd) != 0 && errno != EINTR) {
            RaiseErrno(errno, u"TextStream.Close", mPath, false);
        }
    }

private:
    int mFd;
    std::string mPath;
};

class RealFileSystemImpl final : public IFileSystem {
public:
    bool FileExists(const Text& path) override { return morvane::FileExists(path); }

    Text NoFileCause(const Text& path) override {
        std::string native;
        try {
            native = Native(path);
        } catch (const VbError&) {
            return u"no such file";
        }
        struct stat info {};
        if (::stat(native.c_str(), &info) != 0) {
            if (errno == ENOENT) return u"no such file";
            return Utf8ToText(std::strerror(errno));
        }
        if (S_ISDIR(info.st_mode)) return u"it is a directory, not a database file";
        if (!S_ISREG(info.st_mode)) return u"it is not a regular file";
        return {};
    }

    void MoveFile(const Text& source, const Text& destination) override {
        const std::string from = Native(source);
        const std::string to = Native(destination);
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
        int err = errno;
        if (err == EINVAL || err == ENOSYS || err == ENOTSUP) {
            // The file system cannot rename without replacing: a hard link never replaces.
            if (::link(from.c_str(), to.c_str()) == 0) {
                if (::unlink(from.c_str()) == 0) return;
                err = errno;
                ::unlink(to.c_str());
            } else {
                err = errno;
            }
        }
        const bool dirMissing = err == ENOENT && (DirectoryMissing(to) || DirectoryMissing(from));
        RaiseErrno(err, u"FileSystem.MoveFile", from, dirMissing || err == ENOTDIR);
    }

    std::unique_ptr<ITextStream> OpenTextFile(const Text& path, int ioMode, bool create, int format) override {
        const std::string native = Native(path);
        if (format != 0) Raise(errc::InvalidCall, u"FileSystem.OpenTextFile");
        int flags = O_CLOEXEC;
        switch (ioMode) {
        case 1: flags |= O_RDONLY; break;
        case 2: flags |= O_WRONLY | O_TRUNC; break;
        case kForAppending: flags |= O_WRONLY | O_APPEND; break;
        case kForAppendingNewFile: flags |= O_WRONLY | O_APPEND | O_EXCL; break;
        default: Raise(errc::InvalidCall, u"FileSystem.OpenTextFile");
        }
        if ((create && ioMode != 1) || ioMode == kForAppendingNewFile) flags |= O_CREAT;
        int fd;
        do {
            fd = ::open(native.c_str(), flags, 0666);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            const int err = errno;
            const bool dirMissing = (err == ENOENT && (create || DirectoryMissing(native))) || err == ENOTDIR;
            RaiseErrno(err, u"FileSystem.OpenTextFile", native, dirMissing);
        }
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
            ::close(fd);
            RaiseErrno(EISDIR, u"FileSystem.OpenTextFile", native, false);
        }
        return std::make_unique<RealTextStream>(fd, native);
    }
};

}  // namespace

int ErrorNumberOfErrno(int errnoValue, bool directoryMissing) {
    if (directoryMissing) return errc::PathNotFound;
    switch (errnoValue) {
    // In use: a retry may succeed once the other side lets go (the locked-file question).
    case EBUSY:
    case ETXTBSY: return errc::PermissionDenied;
    // Refused access is no file in use: it is reported, never retried.
    case EACCES:
    case EPERM:
    case EROFS: return errc::PathFileAccess;
    case ENOENT: return errc::FileNotFound;
    case ENOTDIR: return errc::PathNotFound;
    case ENOSPC:
    case EDQUOT: return errc::DiskFull;
    case EEXIST: return errc::FileAlreadyExists;
    case EMFILE:
    case ENFILE: return errc::TooManyFiles;
    case EIO: return errc::DeviceIo;
    default: return errc::PathFileAccess;
    }
}

std::shared_ptr<IFileSystem> RealFileSystem() { return std::make_shared<RealFileSystemImpl>(); }

}  // namespace morvane
