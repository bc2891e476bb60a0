#pragma once
// The shared fixtures (real Access files made by other projects) lie outside the repository, where
// the build's MORVANE_FIXTURES says. Without them a test that reads them skips and says why.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace morvane::testsupport {

// Empty when the folder is there, else why the tests that read it skip.
inline std::string MissingFixtures(const char* folder) {
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec)) return {};
    return std::string("no shared fixtures in ") + folder +
           " (configure with -DMORVANE_FIXTURES=the folder that holds access/ and protected/)";
}

}  // namespace morvane::testsupport

// At the top of a test that reads the shared Access files (or, with the second form, the
// protected ones): skips the test with the reason when they are missing.
#define MORVANE_NEEDS_ACCESS_FIXTURES()                                                                      \
    do {                                                                                                     \
        const std::string morvaneMissing = ::morvane::testsupport::MissingFixtures(MORVANE_ACCESS_FIXTURES); \
        if (!morvaneMissing.empty()) GTEST_SKIP() << morvaneMissing;                                         \
    } while (false)
#define MORVANE_NEEDS_PROTECTED_FIXTURES()                                                                      \
    do {                                                                                                        \
        const std::string morvaneMissing = ::morvane::testsupport::MissingFixtures(MORVANE_PROTECTED_FIXTURES); \
        if (!morvaneMissing.empty()) GTEST_SKIP() << morvaneMissing;                                            \
    } while (false)
