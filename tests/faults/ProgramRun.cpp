#include "ProgramRun.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace morvane::faults {

namespace {

std::string TempFile(const char* tag) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/morvane-" + tag + "-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    ::close(fd);
    return pattern;
}

}  // namespace

namespace {

struct Started {
    pid_t Pid = -1;
    std::string OutPath;
    std::string ErrPath;
};

Started Start(const std::vector<std::string>& argv, std::optional<rlim_t> fileSizeLimit) {
    Started started{-1, TempFile("out"), TempFile("err")};
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        const int out = ::open(started.OutPath.c_str(), O_WRONLY | O_TRUNC);
        const int err = ::open(started.ErrPath.c_str(), O_WRONLY | O_TRUNC);
        if (out < 0 || err < 0) ::_exit(126);
        ::dup2(out, 1);
        ::dup2(err, 2);
        const int devnull = ::open("/dev/null", O_RDONLY);
        if (devnull >= 0) ::dup2(devnull, 0);
        if (fileSizeLimit) {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{*fileSizeLimit, *fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    started.Pid = pid;
    return started;
}

ProgramResult Finish(const Started& started) {
    int status = 0;
    while (::waitpid(started.Pid, &status, 0) < 0 && errno == EINTR) {
    }
    ProgramResult result;
    result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.Out = ReadWhole(started.OutPath).value_or("");
    result.Err = ReadWhole(started.ErrPath).value_or("");
    ::unlink(started.OutPath.c_str());
    ::unlink(started.ErrPath.c_str());
    return result;
}

}  // namespace

ProgramResult RunProgram(const std::vector<std::string>& argv, std::optional<rlim_t> fileSizeLimit) {
    return Finish(Start(argv, fileSizeLimit));
}

std::vector<ProgramResult> RunTogether(const std::vector<std::vector<std::string>>& argvs) {
    std::vector<Started> started;
    for (const auto& argv : argvs) started.push_back(Start(argv, std::nullopt));
    std::vector<ProgramResult> results;
    for (const auto& s : started) results.push_back(Finish(s));
    return results;
}

std::string BuiltProgram(const std::string& name) { return std::string(MORVANE_BINARY_DIR) + "/bin/" + name; }

ScratchMount::ScratchMount(const std::string& directory, const std::string& size) : mDirectory(directory) {
    const std::string options = "size=" + size + ",mode=0700";
    if (::mount("tmpfs", directory.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0) {
        mMounted = true;
    } else {
        mError = std::strerror(errno);
    }
}

ScratchMount::~ScratchMount() {
    if (mMounted) ::umount2(mDirectory.c_str(), MNT_DETACH);
}

void FillUp(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot create " + path);
    const std::string block(4096, '\0');
    for (;;) {
        const ssize_t n = ::write(fd, block.data(), block.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
    }
    ::close(fd);
}

std::vector<std::string> OpenFilesUnder(const std::string& directory) {
    std::vector<std::string> found;
    DIR* dir = ::opendir("/proc/self/fd");
    if (dir == nullptr) return found;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        char target[4096];
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        if (n <= 0) continue;
        const std::string path(target, static_cast<std::size_t>(n));
        if (path.rfind(directory + "/", 0) == 0) found.push_back(path);
    }
    ::closedir(dir);
    return found;
}

std::optional<std::string> ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace morvane::faults
