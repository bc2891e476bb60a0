#pragma once
// Small file helpers of the command-line tests: the scratch directory, and whole-file reads and
// writes by native path.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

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
#ifdef _WIN32
    return dir + "\\" + name;
#else
    return dir + "/" + name;
#endif
}

// A file that is no regular file (a device).
#ifdef _WIN32
inline const char* const kDeviceFile = "NUL";
#else
inline const char* const kDeviceFile = "/dev/null";
#endif

// A pipe of two descriptors (read end, write end), in binary mode on Windows; 0 when made.
inline int MakePipe(int fds[2]) {
#ifdef _WIN32
    return ::_pipe(fds, 4096, _O_BINARY);
#else
    return ::pipe(fds);
#endif
}

}  // namespace morvane::clitest
