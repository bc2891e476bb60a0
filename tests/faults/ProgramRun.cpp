/*
 * Starts programs as child processes and gives the tests a small disk to fill, a look at their own
 * descriptors and whole files to compare. Both ways of running a program end in Finish, which
 * waits for the child before it takes the output. Failures surface differently: FillUp throws when
 * it cannot create its file, while ScratchMount only keeps the error text, so its caller has to
 * ask Mounted().
 */
#include "ProgramRun.h"

#include "support/ChildProcess.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace morvane::faults {

namespace {

// Fault-test programs may run for minutes under load: they are killed only far past that.
constexpr auto kRunLimit = std::chrono::minutes(10);

ProgramResult Finish(testkit::ChildProcess& child) {
    ProgramResult result;
    result.Status = child.Wait(kRunLimit);
    result.Out = child.Out();
    result.Err = child.Err();
    return result;
}

}  // namespace

ProgramResult RunProgram(const std::vector<std::string>& argv, std::optional<rlim_t> fileSizeLimit) {
    testkit::ChildOptions options;
    options.FileSizeLimit = fileSizeLimit;
    testkit::ChildProcess child(argv, options);
    return Finish(child);
}

std::vector<ProgramResult> RunTogether(const std::vector<std::vector<std::string>>& argvs) {
    std::vector<std::unique_ptr<testkit::ChildProcess>> children;
    // Every child is created before the first wait, so the runs can overlap; results keep the
    // order of argvs, whichever ends first.
    for (const auto& argv : argvs) children.push_back(std::make_unique<testkit::ChildProcess>(argv));
    std::vector<ProgramResult> results;
    for (auto& child : children) results.push_back(Finish(*child));
    return results;
}

std::string BuiltProgram(const std::string& name) { return std::string(MORVANE_BINARY_DIR) + "/bin/" + name; }

ScratchMount::ScratchMount(const std::string& directory, const std::string& size) : mDirectory(directory) {
    const std::string options = "size=" + size + ",mode=0700";
    // The mount hides what the directory already held, so files meant for the small disk must be
    // written afterwards.
    if (::mount("tmpfs", directory.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0) {
        mMounted = true;
    } else {
        mError = std::strerror(errno);
    }
}

ScratchMount::~ScratchMount() {
    // MNT_DETACH takes the mount away even while a file on it is open, where a plain unmount would
    // fail as busy.
    if (mMounted) ::umount2(mDirectory.c_str(), MNT_DETACH);
}

void FillUp(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot create " + path);
    const std::string block(4096, '\0');
    for (;;) {
        const ssize_t n = ::write(fd, block.data(), block.size());
        if (n < 0 && errno == EINTR) continue;
        // A short write does not end the loop; the next one meets the error.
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
        // The added slash keeps siblings out: for /tmp/out, /tmp/out2/a does not match.
        if (path.rfind(directory + "/", 0) == 0) found.push_back(path);
    }
    ::closedir(dir);
    return found;
}

std::optional<std::string> ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // An empty file that opens gives an empty string, not nullopt.
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace morvane::faults
