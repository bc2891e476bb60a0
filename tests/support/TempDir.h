#pragma once
// A fresh directory under the system's temporary directory, removed with everything in it at
// the end of the scope.

#include <string>
#include <vector>

#include "text/Text.h"

namespace morvane::testkit {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    [[nodiscard]] const std::string& Native() const { return mPath; }
    // The path of name inside the directory ("/" joined).
    [[nodiscard]] Text Path(const std::string& name) const;
    [[nodiscard]] std::string NativePath(const std::string& name) const { return mPath + "/" + name; }

    // Whole-file helpers (bytes exactly as stored).
    void WriteFile(const std::string& name, const std::string& bytes) const;
    [[nodiscard]] std::string ReadFile(const std::string& name) const;
    [[nodiscard]] bool Exists(const std::string& name) const;
    // The names in the directory, sorted.
    [[nodiscard]] std::vector<std::string> List() const;

private:
    std::string mPath;
};

}  // namespace morvane::testkit
