#pragma once
// What the command line looks up in the file system itself: what is wrong with the directory of
// a module that could not be written, whole files for the comparison of --check, and the
// private directory --check generates into.

#include <string>

namespace morvane {

// What is wrong with the directory of a module that could not be written; empty when nothing
// shows (the file layer's error numbers do not tell a missing directory from a read-only one).
[[nodiscard]] std::string DirectoryHint(const std::string& modulePath);

// The whole file as bytes; false when it cannot be read.
[[nodiscard]] bool ReadWholeFile(const std::string& path, std::string& bytes);

// A private directory below root, removed with everything in it at the end of the scope. Path()
// is empty when it could not be made (errno tells why).
class PrivateDirectory {
public:
    explicit PrivateDirectory(const std::string& root);
    ~PrivateDirectory();
    PrivateDirectory(const PrivateDirectory&) = delete;
    PrivateDirectory& operator=(const PrivateDirectory&) = delete;
    [[nodiscard]] const std::string& Path() const noexcept { return mPath; }

private:
    std::string mPath;
};

}  // namespace morvane
