#pragma once
// Comparing generated modules with expected files: the files' bytes, and the differing lines
// shown readably (line ends and bytes outside printable ASCII made visible).

#include <cstddef>
#include <optional>
#include <string>

namespace morvane::testkit {

// The switch that rewrites expected files from what a test generated: MORVANE_UPDATE_GOLDEN=1
// (any other value, or none, compares).
inline constexpr const char* kUpdateGoldenVariable = "MORVANE_UPDATE_GOLDEN";
[[nodiscard]] bool UpdateGoldenRequested();

// The whole file as bytes; empty when it cannot be read.
[[nodiscard]] std::string ReadFileBytes(const std::string& path);

// Empty when the texts have the same lines (skippedLine, 0-based, aside); otherwise the first
// maxShown differing lines, numbered, "-" expected and "+" actual.
[[nodiscard]] std::string LineDifferences(const std::string& expected, const std::string& actual, std::size_t maxShown,
                                          std::optional<std::size_t> skippedLine = std::nullopt);

}  // namespace morvane::testkit
