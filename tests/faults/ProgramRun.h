#pragma once
// Helpers of the fault tests that reach outside the process: running one of the project's
// programs with its output captured, a small tmpfs to fill up, and the open descriptors.

#include <sys/resource.h>

#include <optional>
#include <string>
#include <vector>

namespace morvane::faults {

struct ProgramResult {
    int Status = -1;  // exit status, or 128 + signal, or -1 when it had to be killed
    std::string Out;
    std::string Err;
};

// Runs the program (a path) with the arguments and waits for it. With fileSizeLimit set, the
// child runs under that RLIMIT_FSIZE with SIGXFSZ ignored, so that a write past it fails with
// EFBIG instead of killing the program.
[[nodiscard]] ProgramResult RunProgram(const std::vector<std::string>& argv,
                                       std::optional<rlim_t> fileSizeLimit = std::nullopt);

// Runs the programs at the same time and waits for all of them.
[[nodiscard]] std::vector<ProgramResult> RunTogether(const std::vector<std::vector<std::string>>& argvs);

// A program of this build (in its bin directory).
[[nodiscard]] std::string BuiltProgram(const std::string& name);

// A tmpfs mounted over a directory for the lifetime of the object, when this process may mount
// one (root, or a namespace that allows it); Mounted() says whether it worked.
class ScratchMount {
public:
    ScratchMount(const std::string& directory, const std::string& size);
    ~ScratchMount();
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;
    [[nodiscard]] bool Mounted() const noexcept { return mMounted; }
    [[nodiscard]] const std::string& Error() const noexcept { return mError; }

private:
    std::string mDirectory;
    bool mMounted = false;
    std::string mError;
};

// Writes zeros into path until the file system has no room left.
void FillUp(const std::string& path);

// The targets of this process's open descriptors that lie under the directory.
[[nodiscard]] std::vector<std::string> OpenFilesUnder(const std::string& directory);

// The whole file, or nullopt when it cannot be read.
[[nodiscard]] std::optional<std::string> ReadWhole(const std::string& path);

}  // namespace morvane::faults
