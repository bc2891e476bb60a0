#pragma once
// What the command line looks up in the file system itself: what is wrong with the directory of
// a module that could not be written, and whole files for the comparison of --check.

#include <string>

namespace morvane {

// What is wrong with the directory of a module that could not be written; empty when nothing
// shows (the file layer's error numbers do not tell a missing directory from a read-only one).
[[nodiscard]] std::string DirectoryHint(const std::string& modulePath);

// The whole file as bytes; false when it cannot be read.
[[nodiscard]] bool ReadWholeFile(const std::string& path, std::string& bytes);

}  // namespace morvane
