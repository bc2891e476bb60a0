#pragma once
// morvane.ini, the settings that travel with a database: the file beside it, read by the command
// line and the window. Only its [prefixes] section means something today:
//   [prefixes]
//   table=tbl,tab
//   query=qry
// Keys and section names are compared without letter case; values are lists separated by
// commas, each item trimmed. Lines starting with ';' or '#' are comments, and so is the rest of
// a line from a ';' or '#' that follows white space ("table=tbl  ; the old ones"). A key this
// program does not know is a warning, not an error. Other sections are left to later readers
// and skipped. This module only handles text; reading and writing the file is the caller's.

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

// Something in the file that is not used, with its 1-based line.
struct ProjectIniWarning {
    int Line = 0;
    std::string Text;  // "unknown key 'view' in [prefixes] (expected table or query); ignored"
};

struct ProjectIniResult {
    ProjectSettings Settings;
    std::vector<ProjectIniWarning> Warnings;
    int ErrorLine = 0;  // 1-based; 0: no error
    std::string Error;  // what is wrong on that line
    [[nodiscard]] bool Ok() const noexcept { return ErrorLine == 0; }
};

// Parses the file's text (UTF-8, a byte-order mark and CR LF line ends allowed).
[[nodiscard]] ProjectIniResult ParseProjectIni(std::string_view text);

// The file's text with the [prefixes] lists replaced by the given ones: a key's line is
// rewritten in place (its inline comment kept), a missing key is added at the end of the
// section, a missing section at the end of the text; an empty list removes its key, so that the
// built-in prefix applies. Every other line (comments, other sections, unknown keys) stays as it
// was, with the file's own line ends (newLineEnd for a text that has none yet). Meant for a text
// that ParseProjectIni accepts.
[[nodiscard]] std::string WithProjectIniPrefixes(std::string_view text, const std::vector<std::string>& tablePrefixes,
                                                 const std::vector<std::string>& queryPrefixes,
                                                 std::string_view newLineEnd = "\n");

// The path of morvane.ini beside a database path: the database's directory (the current one
// for a bare file name) + "morvane.ini" after the database's own separator (on Windows a
// backslash separates too).
[[nodiscard]] std::string ProjectIniPathFor(const std::string& databasePath);

}  // namespace morvane
