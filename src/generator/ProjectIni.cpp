#include "generator/ProjectIni.h"

#include <cctype>
#include <cstddef>

namespace morvane {

namespace {

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

std::string Lower(std::string_view text) {
    std::string lower;
    for (char c : text) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return lower;
}

// The line without an inline comment: from a ';' or '#' that follows white space to the end.
std::string_view WithoutInlineComment(std::string_view line) {
    for (std::string_view::size_type at = 1; at < line.size(); ++at) {
        if ((line[at] == ';' || line[at] == '#') && (line[at - 1] == ' ' || line[at - 1] == '\t')) {
            return line.substr(0, at);
        }
    }
    return line;
}

// A line as the parser sees it: trimmed, without its inline comment; empty for a comment line.
std::string_view Meaningful(std::string_view raw) {
    const std::string_view line = Trimmed(raw);
    if (line.empty() || line.front() == ';' || line.front() == '#') return {};
    return Trimmed(WithoutInlineComment(line));
}

// The lower-case name of a section line "[name]"; empty when the line is none.
std::string SectionOf(std::string_view line) {
    if (line.size() < 2 || line.front() != '[' || line.back() != ']') return {};
    return Lower(Trimmed(line.substr(1, line.size() - 2)));
}

// The lower-case key of a "key=value" line; empty when the line is none.
std::string KeyOf(std::string_view line) {
    const std::string_view::size_type equals = line.find('=');
    if (line.empty() || line.front() == '[' || equals == std::string_view::npos) return {};
    return Lower(Trimmed(line.substr(0, equals)));
}

std::string JoinedList(const std::vector<std::string>& items) {
    std::string joined;
    for (const std::string& item : items) joined += (joined.empty() ? "" : ",") + item;
    return joined;
}

ProjectIniResult Failure(int line, std::string error) {
    ProjectIniResult result;
    result.ErrorLine = line;
    result.Error = std::move(error);
    return result;
}

// The prefixes of a key's value, separated by commas, into list; false when one of several is
// empty. A value that is empty as a whole is the empty prefix: every user table (query) qualifies.
bool TakePrefixList(std::string_view values, std::vector<std::string>& list) {
    if (Trimmed(values).empty()) {
        list.emplace_back();
        return true;
    }
    for (;;) {
        const std::string_view::size_type comma = values.find(',');
        const std::string_view item = Trimmed(values.substr(0, comma));
        if (item.empty()) return false;
        list.emplace_back(item);
        if (comma == std::string_view::npos) return true;
        values.remove_prefix(comma + 1);
    }
}

}  // namespace

ProjectIniResult ParseProjectIni(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    ProjectIniResult result;
    std::string section;
    bool tableSeen = false;
    bool querySeen = false;
    int lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const std::string_view::size_type end = text.find('\n');
        const std::string_view raw = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        const std::string_view line = Meaningful(raw);
        if (line.empty()) continue;
        if (line.front() == '[') {
            if (line.back() != ']') return Failure(lineNumber, "a section line must end with ']'");
            section = Lower(Trimmed(line.substr(1, line.size() - 2)));
            if (section.empty()) return Failure(lineNumber, "the section has no name");
            continue;
        }
        const std::string_view::size_type equals = line.find('=');
        // A password is refused in any section: the file lies beside the database for anyone who
        // may read that folder, and travels with it. The message never shows the value.
        if (equals != std::string_view::npos) {
            const std::string key = Lower(Trimmed(line.substr(0, equals)));
            if (key == "password" || key == "pwd") {
                return Failure(lineNumber, "'" + key +
                                               "' is refused: morvane.ini never holds a password (anyone who can "
                                               "read the database's folder could read it); it is asked for when "
                                               "the database needs one");
            }
        }
        if (!section.empty() && section != "prefixes") continue;  // another reader's section
        if (equals == std::string_view::npos) return Failure(lineNumber, "expected KEY=VALUE or [SECTION]");
        const std::string key = Lower(Trimmed(line.substr(0, equals)));
        if (key.empty()) return Failure(lineNumber, "the line has no key before '='");
        if (section.empty()) return Failure(lineNumber, "'" + key + "' stands before any [section]");

        std::vector<std::string>* list = nullptr;
        bool* seen = nullptr;
        if (key == "table") {
            list = &result.Settings.TablePrefixes;
            seen = &tableSeen;
        } else if (key == "query") {
            list = &result.Settings.QueryPrefixes;
            seen = &querySeen;
        } else {
            result.Warnings.push_back(
                {lineNumber, "unknown key '" + key + "' in [prefixes] is ignored (expected table or query)"});
            continue;
        }
        if (*seen) return Failure(lineNumber, "'" + key + "' is given twice in [prefixes]");
        *seen = true;
        if (!TakePrefixList(line.substr(equals + 1), *list)) {
            return Failure(lineNumber, "an empty prefix in the list of '" + key + "'");
        }
    }
    return result;
}

namespace {

struct IniLine {
    std::string Content;  // without its line end
    std::string End;      // "\n", "\r\n" or "" (the last line without one)
};

std::vector<IniLine> SplitIniLines(std::string_view text) {
    std::vector<IniLine> lines;
    while (!text.empty()) {
        const std::string_view::size_type end = text.find('\n');
        std::string_view content = text.substr(0, end);
        std::string lineEnd = end == std::string_view::npos ? "" : "\n";
        if (!lineEnd.empty() && !content.empty() && content.back() == '\r') {
            content.remove_suffix(1);
            lineEnd = "\r\n";
        }
        lines.push_back({std::string(content), lineEnd});
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

// A key's line with its new value; the indent and the inline comment stay, with the white space
// before it.
std::string WithNewValue(const std::string& content, const char* key, const std::string& value) {
    const std::string_view trimmed = Trimmed(content);
    const std::string_view kept = WithoutInlineComment(trimmed);
    std::string_view comment = trimmed.substr(kept.size());
    std::string_view gap = kept.substr(Trimmed(kept).size());
    const std::string indent(content.substr(0, content.find_first_not_of(" \t")));
    return indent + key + "=" + value + std::string(gap) + std::string(comment);
}

// The key lines that were missing, after the section's last key line (insertAt), or in a new
// [prefixes] section at the end.
void InsertMissingKeys(std::vector<IniLine>& out, std::vector<IniLine> added, bool sectionSeen, std::size_t insertAt,
                       const std::string& eol) {
    if (added.empty()) return;
    if (!sectionSeen) {
        if (!out.empty() && out.back().End.empty()) out.back().End = eol;
        if (!out.empty() && !Trimmed(out.back().Content).empty()) out.push_back({"", eol});
        out.push_back({"[prefixes]", eol});
        insertAt = out.size();
    }
    // The line before the added ones gets the line end it lacked.
    if (insertAt > 0 && out[insertAt - 1].End.empty()) out[insertAt - 1].End = eol;
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(insertAt), added.begin(), added.end());
}

}  // namespace

std::string WithProjectIniPrefixes(std::string_view text, const std::vector<std::string>& tablePrefixes,
                                   const std::vector<std::string>& queryPrefixes, std::string_view newLineEnd) {
    std::string bom;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        bom = "\xEF\xBB\xBF";
        text.remove_prefix(3);
    }
    const std::string eol = text.find("\r\n") != std::string_view::npos ? std::string("\r\n")
                            : text.find('\n') != std::string_view::npos ? std::string("\n")
                                                                        : std::string(newLineEnd);
    std::vector<IniLine> lines = SplitIniLines(text);

    const std::string values[2] = {JoinedList(tablePrefixes), JoinedList(queryPrefixes)};
    const char* const keys[2] = {"table", "query"};
    bool written[2] = {false, false};
    std::vector<IniLine> out;
    std::string section;
    bool sectionSeen = false;
    std::size_t insertAt = 0;  // where missing keys go: after the section's last key line
    for (IniLine& line : lines) {
        const std::string_view meaningful = Meaningful(line.Content);
        if (const std::string name = SectionOf(meaningful); !name.empty()) {
            section = name;
            out.push_back(std::move(line));
            if (section == "prefixes") {
                sectionSeen = true;
                insertAt = out.size();
            }
            continue;
        }
        const std::string key = section == "prefixes" ? KeyOf(meaningful) : std::string();
        const int which = key == keys[0] ? 0 : key == keys[1] ? 1 : -1;
        if (which < 0) {
            if (!key.empty()) insertAt = out.size() + 1;
            out.push_back(std::move(line));
            continue;
        }
        if (written[which] || values[which].empty()) continue;  // the key goes (or was given twice)
        written[which] = true;
        line.Content = WithNewValue(line.Content, keys[which], values[which]);
        out.push_back(std::move(line));
        insertAt = out.size();
    }
    std::vector<IniLine> added;
    for (int which = 0; which < 2; ++which) {
        if (!written[which] && !values[which].empty()) added.push_back({keys[which] + ("=" + values[which]), eol});
    }
    InsertMissingKeys(out, std::move(added), sectionSeen, insertAt, eol);
    std::string result = bom;
    for (const IniLine& line : out) result += line.Content + line.End;
    return result;
}

std::string ProjectIniPathFor(const std::string& databasePath) {
#ifdef _WIN32
    const std::string::size_type slash = databasePath.find_last_of("/\\");
#else
    const std::string::size_type slash = databasePath.rfind('/');
#endif
    if (slash == std::string::npos) return kProjectIniName;
    return databasePath.substr(0, slash + 1) + kProjectIniName;
}

}  // namespace morvane
