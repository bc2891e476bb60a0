#pragma once
// A line diff (Myers' O(ND) algorithm, after trimming the common head and tail) and its
// unified form, as `diff -u` prints it.

#include <cstddef>
#include <string>
#include <vector>

namespace morvane {

enum class EditKind { Keep, Delete, Insert };

struct LineEdit {
    EditKind Kind;
    std::size_t OldIndex;  // Keep, Delete: the line in the old sequence
    std::size_t NewIndex;  // Keep, Insert: the line in the new sequence
    friend bool operator==(const LineEdit&, const LineEdit&) = default;
};

// The edit script from a to b. Within each run of changes the deletions come first. Past
// maxDistance differing lines the search stops and the differing middle is given as deleted and
// inserted whole (a valid, not minimal, script), so time and memory stay bounded.
[[nodiscard]] std::vector<LineEdit> DiffLines(const std::vector<std::string>& a, const std::vector<std::string>& b,
                                              std::size_t maxDistance = 2000);

struct UnifiedSide {
    std::string Label;                 // the name on the ---/+++ line
    std::vector<std::string> Lines;    // as shown, without line ends
    bool MissingFinalNewline = false;  // prints "\ No newline at end of file" after the last line
};

// The hunks of the script with `context` lines around each change; empty when nothing changed.
[[nodiscard]] std::string FormatUnifiedDiff(const std::vector<LineEdit>& edits, const UnifiedSide& oldSide,
                                            const UnifiedSide& newSide, std::size_t context = 3);

}  // namespace morvane
