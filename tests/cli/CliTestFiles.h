#pragma once
// Small file helpers of the command-line tests: the scratch directory, and whole-file reads and
// writes by native path.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/ProgramPath.h"
#include "support/TempDir.h"

namespace morvane::clitest {

// The tests' temporary directory, spoken to in native paths.
class ScratchDir {
public:
    [[nodiscard]] const std::string& Path() const { return mDir.Native(); }
    [[nodiscard]] std::string operator/(const std::string& name) const { return mDir.NativePath(name); }

private:
    testkit::TempDir mDir;
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline bool Exists(const std::string& path) { return std::filesystem::exists(path); }

// name in dir, joined with the system's separator as the program joins module paths.
inline std::string InDirectory(const std::string& dir, const std::string& name) {
    return dir + static_cast<char>(platform::kDirectorySeparator) + name;
}

// A file that is no regular file (a device): NUL on Windows, /dev/null elsewhere.
extern const char* const kDeviceFile;

// A pipe of two descriptors (read end, write end), in binary mode on Windows; 0 when made.
[[nodiscard]] int MakePipe(int fds[2]);

}  // namespace morvane::clitest
