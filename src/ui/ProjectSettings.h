#pragma once
// The window's side of morvane.ini: the file beside the chosen database, read before every run,
// turned into the generator's prefixes, or into one line that says why the run does not start.

#include <functional>
#include <string>
#include <vector>

#include "text/Text.h"

namespace morvane {

// One reading of a settings file.
struct SettingsFileRead {
    enum class Result { Missing, Read, Unreadable };
    Result State = Result::Missing;
    std::string Bytes;  // Read: the file's bytes
    Text Cause;         // Unreadable: why, in a few words
};
using SettingsFileReader = std::function<SettingsFileRead(const Text& path)>;

// Reads the file from this machine's file system: Missing when there is none (or a directory
// stands in its place), Unreadable when it is there but cannot be read.
[[nodiscard]] SettingsFileRead ReadSettingsFileFromDisk(const Text& path);

// Writes a settings file whole; returns why it could not (empty: written).
using SettingsFileWriter = std::function<Text(const Text& path, const std::string& bytes)>;
// Writes it on this machine's disk: into a new file beside it, then renamed over the old one,
// so that a failure leaves the old file as it was.
[[nodiscard]] Text WriteSettingsFileToDisk(const Text& path, const std::string& bytes);

// The prefixes a run uses (empty lists: the built-in "tbl" and "qry"), or the problem that stops
// the run ("PATH:LINE: what is wrong", "PATH: cannot be read: cause").
struct WindowRunSettings {
    std::vector<Text> TablePrefixes;
    std::vector<Text> QueryPrefixes;
    // What the file holds that is not used ("PATH:LINE: warning: unknown key …").
    std::vector<Text> Warnings;
    Text Problem;
    [[nodiscard]] bool Ok() const noexcept { return Problem.empty(); }
};

// The settings for a run on the database: those of morvane.ini beside it, when there is one.
[[nodiscard]] WindowRunSettings ProjectSettingsFor(const Text& databasePath, const SettingsFileReader& read);

// A list of the prefixes dialog ("tbl, tab") as prefixes; empty text: none (the built-in one).
// Problem: why it cannot be used ("an empty prefix in the list").
struct PrefixListInput {
    std::vector<Text> Prefixes;
    Text Problem;
};
[[nodiscard]] PrefixListInput ParsePrefixListInput(const Text& text);
[[nodiscard]] Text PrefixListText(const std::vector<Text>& prefixes);

// Saves the prefixes in morvane.ini beside the database, keeping the rest of the file; returns
// why it could not (the file cannot be read, is malformed, cannot be written), empty when saved.
[[nodiscard]] Text SavePrefixesFor(const Text& databasePath, const std::vector<Text>& tablePrefixes,
                                   const std::vector<Text>& queryPrefixes, const SettingsFileReader& read,
                                   const SettingsFileWriter& write);

}  // namespace morvane
