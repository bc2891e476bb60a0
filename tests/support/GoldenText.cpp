/*
 * Compares two texts line by line and renders unequal lines so that invisible bytes can be read in
 * a test's output. LineDifferences splits both texts, pairs the lines by index and passes each
 * unequal pair through Visible. Nothing is realigned, so one inserted line can make the lines
 * after it differ too.
 */
#include "support/GoldenText.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace morvane::testkit {

bool UpdateGoldenRequested() {
    const char* value = std::getenv(kUpdateGoldenVariable);
    // getenv gives null for an unset variable, which strcmp must not receive, so the null test
    // comes first.
    return value != nullptr && std::strcmp(value, "1") == 0;
}

namespace {

// The lines with their LF kept, so that a difference in line ends shows.
std::vector<std::string> LinesKeepingLf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // "a\nb" gives "a\n" and "b", while "a\n" gives one line with no empty line after it. An empty
    // text gives no lines.
    while (start < text.size()) {
        const auto end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end + 1 - start));
        start = end + 1;
    }
    return lines;
}

// A line as shown in a failure: CR and LF as \r and \n, other bytes outside printable ASCII as
// \xNN, a long line cut in the middle.
std::string Visible(std::string line) {
    constexpr std::size_t kShown = 160;
    // The cut is made before escaping, so the sizes count raw bytes and no escape is split. A line
    // of 180 bytes is shown whole; one of 181 shows its first 160 and its last 12, which keeps the
    // line end in view.
    if (line.size() > kShown + 20) {
        line = line.substr(0, kShown) + "... (" + std::to_string(line.size()) + " bytes) ..." +
               line.substr(line.size() - 12);
    }
    std::string out;
    // Taken as unsigned, so that bytes from 0x80 up do not turn negative and pass for control
    // characters: 0xE9 prints as \xE9.
    for (const unsigned char c : line) {
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c < 0x20 || c >= 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string LineDifferences(const std::string& expected, const std::string& actual, std::size_t maxShown,
                            std::optional<std::size_t> skippedLine) {
    const auto e = LinesKeepingLf(expected);
    const auto a = LinesKeepingLf(actual);
    std::ostringstream out;
    std::size_t shown = 0;
    for (std::size_t i = 0; i < std::max(e.size(), a.size()) && shown < maxShown; ++i) {
        // The skipped line does not count towards maxShown.
        if (skippedLine && i == *skippedLine) continue;
        const std::string* le = i < e.size() ? &e[i] : nullptr;
        const std::string* la = i < a.size() ? &a[i] : nullptr;
        if (le && la && *le == *la) continue;
        ++shown;
        out << "line " << (i + 1) << ":\n";
        out << "  - " << (le ? Visible(*le) : "<none>") << "\n";
        out << "  + " << (la ? Visible(*la) : "<none>") << "\n";
    }
    // Covers a surplus line that was itself skipped: 3 lines expected, 2 actual and skippedLine 2
    // leave the loop with nothing shown.
    if (shown == 0 && e.size() != a.size()) {
        out << "line counts differ: " << e.size() << " expected, " << a.size() << " actual\n";
    }
    return out.str();
}

}  // namespace morvane::testkit
