#pragma once
// The command line of morvane-gen: what to do, how much to say, and where.

#include <optional>
#include <string>
#include <vector>

namespace morvane {

enum class CliMode { Generate, Check, Schema, Help, Version };
enum class CliVerbosity { Quiet, Normal, Verbose };

struct CliOptions {
    CliMode Mode = CliMode::Generate;
    CliVerbosity Verbosity = CliVerbosity::Normal;
    std::string Database;   // as given (UTF-8)
    std::string Directory;  // as given; empty: the current directory
    // --table-prefix / --query-prefix, in the order given; empty: morvane.ini's, else tbl / qry.
    std::vector<std::string> TablePrefixes;
    std::vector<std::string> QueryPrefixes;
    bool UserObjectsOnly = false;  // --user (with --schema): no system tables or queries
    // --password-file: the database password is the file's first line; empty: none named.
    std::string PasswordFile;
    bool NoPrompt = false;  // --no-prompt: never ask for a password on the terminal
};

// Either the options or the reason the command line is wrong (a usage error).
struct CliParseResult {
    std::optional<CliOptions> Options;
    std::string Error;
};

// Parses the arguments after the program name. "--" ends the options; short flags may be
// combined ("-qv" is still a conflict, not a shortcut). Options with a value take it as the next
// argument or after "=" (--table-prefix tab, --table-prefix=tab).
[[nodiscard]] CliParseResult ParseCliOptions(const std::vector<std::string>& args);

// The text of --help (ends with a line feed).
[[nodiscard]] std::string CliUsageText();

// The line of --version.
[[nodiscard]] std::string CliVersionText();

}  // namespace morvane
