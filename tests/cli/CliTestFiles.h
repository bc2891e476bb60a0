#pragma once
// Small file helpers of the command-line tests: the scratch directory, and whole-file reads and
// writes by native path.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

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

}  // namespace morvane::clitest
