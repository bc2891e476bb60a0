#pragma once
// Where the reader program morvane-jet-reader is looked for, seen from the directory of the
// running program: beside it (the build tree, a program unpacked in one folder), then in
// ../libexec/morvane/ (an installed program: bin/ and libexec/morvane/ under one prefix).

#include <filesystem>
#include <string>
#include <vector>

namespace morvane {

// The reader program's file name on this system ("morvane-jet-reader", with ".exe" on Windows).
[[nodiscard]] std::string JetReaderFileName();

struct ReaderLocation {
    std::filesystem::path Found;                  // empty when no candidate exists
    std::vector<std::filesystem::path> LookedAt;  // every candidate, in the order tried

    [[nodiscard]] bool IsFound() const { return !Found.empty(); }
    // The path to start: the one found, else the first candidate, so that starting it fails
    // with the name a user expects.
    [[nodiscard]] std::filesystem::path PathToUse() const;
};

// The candidates for a program in programDir, in the order they are tried.
[[nodiscard]] std::vector<std::filesystem::path> JetReaderCandidates(const std::filesystem::path& programDir);

// The first candidate that is a regular file (or a link to one).
[[nodiscard]] ReaderLocation LocateJetReader(const std::filesystem::path& programDir);

// The same, from the directory of the running program.
[[nodiscard]] ReaderLocation LocateJetReader();

}  // namespace morvane
