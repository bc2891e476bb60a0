#pragma once
// morvane.ini, the settings that travel with a database: the file beside it, read by the command
// line and the window. Only its [prefixes] section means something today:
//   [prefixes]
//   table=tbl,tab
//   query=qry
// Keys and section names are compared without letter case; values are lists separated by
// commas, each item trimmed. Lines starting with ';' or '#' are comments. Other sections are
// left to later readers and skipped. This module only parses text; reading the file is the
// caller's.

#include <string>
#include <string_view>
#include <vector>

namespace morvane {

inline constexpr const char* kProjectIniName = "morvane.ini";

struct ProjectSettings {
    // Empty: the file does not say (the built-in prefixes apply).
    std::vector<std::string> TablePrefixes;
    std::vector<std::string> QueryPrefixes;
};

struct ProjectIniResult {
    ProjectSettings Settings;
    int ErrorLine = 0;  // 1-based; 0: no error
    std::string Error;  // what is wrong on that line
    [[nodiscard]] bool Ok() const noexcept { return ErrorLine == 0; }
};

// Parses the file's text (UTF-8, a byte-order mark and CR LF line ends allowed).
[[nodiscard]] ProjectIniResult ParseProjectIni(std::string_view text);

// The path of morvane.ini beside a database path: the database's directory (the current one
// for a bare file name) + "morvane.ini" after the database's own separator (on Windows a
// backslash separates too).
[[nodiscard]] std::string ProjectIniPathFor(const std::string& databasePath);

}  // namespace morvane
