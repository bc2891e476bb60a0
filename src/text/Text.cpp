#include "text/Text.h"

#include <algorithm>
#include <array>

namespace morvane {

namespace {

struct CasePair {
    char16_t from;
    char16_t to;
};

#include "text/UnicodeTables.inc"

template <std::size_t N>
char16_t MapUnit(const CasePair (&table)[N], char16_t unit) {
    if (unit < 0x80) {
        return unit;  // callers handle ASCII before this
    }
    const auto* end = table + N;
    const auto* it = std::lower_bound(table, end, unit, [](const CasePair& p, char16_t u) { return p.from < u; });
    return (it != end && it->from == unit) ? it->to : unit;
}

// Windows-1252 0x80-0x9F; 0 marks the five unassigned bytes.
constexpr std::array<char16_t, 32> kAnsiHigh = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

int AnsiByte(char16_t unit) {
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) {
        return unit;
    }
    for (std::size_t i = 0; i < kAnsiHigh.size(); ++i) {
        if (kAnsiHigh[i] != 0 && kAnsiHigh[i] == unit) {
            return static_cast<int>(0x80 + i);
        }
    }
    return -1;
}

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

Text Utf8ToText(std::string_view s) {
    Text out;
    out.reserve(s.size());
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        const auto b0 = static_cast<unsigned char>(s[i]);
        char32_t cp = 0xFFFD;
        std::size_t len = 1;
        if (b0 < 0x80) {
            cp = b0;
        } else if (b0 >= 0xC2 && b0 <= 0xDF) {
            len = 2;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            len = 3;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            len = 4;
        } else {
            len = 0;  // invalid lead byte
        }
        if (len >= 2) {
            bool ok = i + len <= n;
            char32_t v = b0 & (0xFF >> (len + 1));
            for (std::size_t k = 1; ok && k < len; ++k) {
                const auto b = static_cast<unsigned char>(s[i + k]);
                if ((b & 0xC0) != 0x80) {
                    ok = false;
                } else {
                    v = (v << 6) | (b & 0x3F);
                }
            }
            const bool overlong = (len == 3 && v < 0x800) || (len == 4 && v < 0x10000);
            if (ok && !overlong && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) {
                cp = v;
            } else {
                cp = 0xFFFD;
                len = 1;
            }
        } else if (len == 0) {
            len = 1;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return out;
}

std::string TextToUtf8(TextView t) {
    std::string out;
    out.reserve(t.size());
    for (std::size_t i = 0; i < t.size(); ++i) {
        char32_t cp = t[i];
        if (IsHighSurrogate(t[i]) && i + 1 < t.size() && IsLowSurrogate(t[i + 1])) {
            cp = 0x10000 + ((char32_t(t[i]) - 0xD800) << 10) + (char32_t(t[i + 1]) - 0xDC00);
            ++i;
        } else if (IsHighSurrogate(t[i]) || IsLowSurrogate(t[i])) {
            cp = 0xFFFD;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

bool AnsiHolds(char16_t unit) { return AnsiByte(unit) >= 0; }

std::string TextToAnsi(TextView t) {
    // At most one byte per unit, written in place, cut to what was written at the end. Unit by
    // unit, as Windows converts to the code page: each half of a surrogate pair is a '?' of its
    // own, so that the text keeps one byte per unit.
    std::string out(t.size(), '\0');
    std::size_t n = 0;
    for (const char16_t u : t) {
        if (u < 0x80) {
            out[n++] = static_cast<char>(u);
            continue;
        }
        const int b = AnsiByte(u);
        out[n++] = b >= 0 ? static_cast<char>(b) : '?';
    }
    out.resize(n);
    return out;
}

Text AnsiToText(std::string_view a) {
    Text out;
    out.reserve(a.size());
    for (char c : a) {
        out.push_back(AnsiUnit(static_cast<unsigned char>(c)));
    }
    return out;
}

char16_t AnsiUnit(unsigned char b) {
    if (b >= 0x80 && b <= 0x9F) {
        const char16_t u = kAnsiHigh[b - 0x80];
        return u != 0 ? u : static_cast<char16_t>(b);
    }
    return b;
}

char16_t UpperUnit(char16_t u) {
    if (u < 0x80) {
        return (u >= 'a' && u <= 'z') ? static_cast<char16_t>(u - 32) : u;
    }
    return MapUnit(kUpperPairs, u);
}

char16_t LowerUnit(char16_t u) {
    if (u < 0x80) {
        return (u >= 'A' && u <= 'Z') ? static_cast<char16_t>(u + 32) : u;
    }
    return MapUnit(kLowerPairs, u);
}

char16_t FoldUnit(char16_t u) {
    if (u < 0x80) {
        return (u >= 'A' && u <= 'Z') ? static_cast<char16_t>(u + 32) : u;
    }
    return MapUnit(kFoldPairs, u);
}

Text UCase(TextView t) {
    Text out(t);
    for (auto& u : out) u = UpperUnit(u);
    return out;
}

bool LowerEquals(TextView text, TextView lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (LowerUnit(text[i]) != lower[i]) return false;
    }
    return true;
}

Text LCase(TextView t) {
    Text out(t);
    for (auto& u : out) u = LowerUnit(u);
    return out;
}

Text CaseFold(TextView t) {
    Text out(t);
    for (auto& u : out) u = FoldUnit(u);
    return out;
}

int CompareNoCase(TextView a, TextView b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t x = FoldUnit(a[i]);
        const char16_t y = FoldUnit(b[i]);
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

Text Left(TextView t, std::size_t count) { return Text(t.substr(0, std::min(count, t.size()))); }

Text Mid(TextView t, std::size_t start0) { return start0 >= t.size() ? Text() : Text(t.substr(start0)); }

bool Contains(TextView t, TextView what) { return t.find(what) != TextView::npos; }

Text ReplaceAll(TextView t, TextView what, TextView with) {
    if (what.empty()) return Text(t);
    Text out;
    std::size_t pos = 0;
    while (true) {
        const std::size_t hit = t.find(what, pos);
        if (hit == TextView::npos) break;
        out.append(t.substr(pos, hit - pos));
        out.append(with);
        pos = hit + what.size();
    }
    out.append(t.substr(pos));
    return out;
}

Text NumberText(std::int64_t value) { return T(std::to_string(value)); }

std::vector<TextView> SplitAtLineEnds(TextView text) {
    std::vector<TextView> pieces;
    if (text.empty()) return pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t pair = text.find(u"\r\n", start);
        if (pair == TextView::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, pair - start));
        start = pair + 2;
    }
}

Text T(std::string_view ascii) { return Text(ascii.begin(), ascii.end()); }

}  // namespace morvane
