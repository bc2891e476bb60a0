#include "generator/ProjectIni.h"

#include <cctype>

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

ProjectIniResult Failure(int line, std::string error) {
    ProjectIniResult result;
    result.ErrorLine = line;
    result.Error = std::move(error);
    return result;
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
        const std::string_view line = Trimmed(raw);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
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
            return Failure(lineNumber, "unknown key '" + key + "' in [prefixes] (expected table or query)");
        }
        if (*seen) return Failure(lineNumber, "'" + key + "' is given twice in [prefixes]");
        *seen = true;
        std::string_view values = line.substr(equals + 1);
        if (Trimmed(values).empty()) {
            list->emplace_back();  // the empty prefix: every user table (query) qualifies
            continue;
        }
        for (;;) {
            const std::string_view::size_type comma = values.find(',');
            const std::string_view item = Trimmed(values.substr(0, comma));
            if (item.empty()) return Failure(lineNumber, "an empty prefix in the list of '" + key + "'");
            list->emplace_back(item);
            if (comma == std::string_view::npos) break;
            values.remove_prefix(comma + 1);
        }
    }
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
