#include "jet/engine/JetSqlScanner.h"

#include <algorithm>
#include <iterator>

namespace morvane {

namespace {

bool IsNameStart(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || c >= 0x80; }
bool IsNameChar(char16_t c) { return IsNameStart(c) || (c >= u'0' && c <= u'9'); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0; }

}  // namespace

std::vector<SqlToken> ScanJetSql(TextView s) {
    std::vector<SqlToken> out;
    std::size_t i = 0;
    const std::size_t n = s.size();
    auto push = [&](SqlTokenKind k, Text v, std::size_t b, std::size_t e, bool br = false) {
        out.push_back(SqlToken{k, std::move(v), br, b, e});
    };
    while (i < n) {
        const char16_t c = s[i];
        const std::size_t b = i;
        if (IsSpace(c)) {
            ++i;
        } else if (c == u'"' || c == u'\'') {
            Text v;
            ++i;
            while (i < n) {
                if (s[i] == c) {
                    if (i + 1 < n && s[i + 1] == c) {
                        v.push_back(c);
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                v.push_back(s[i++]);
            }
            push(SqlTokenKind::String, std::move(v), b, i);
        } else if (c == u'[') {
            std::size_t close = s.find(u']', i + 1);
            if (close == TextView::npos) close = n;
            push(SqlTokenKind::Name, Text(s.substr(i + 1, close - i - 1)), b, std::min(close + 1, n), true);
            i = std::min(close + 1, n);
        } else if (c == u'#') {
            std::size_t close = s.find(u'#', i + 1);
            if (close == TextView::npos) close = n;
            push(SqlTokenKind::Date, Text(s.substr(i + 1, close - i - 1)), b, std::min(close + 1, n));
            i = std::min(close + 1, n);
        } else if (IsDigit(c) || (c == u'.' && i + 1 < n && IsDigit(s[i + 1]) &&
                                  (out.empty() || (out.back().Kind != SqlTokenKind::Name &&
                                                   out.back().Kind != SqlTokenKind::RParen)))) {
            while (i < n && (IsDigit(s[i]) || s[i] == u'.')) ++i;
            if (i < n && (s[i] == u'E' || s[i] == u'e')) {
                std::size_t j = i + 1;
                if (j < n && (s[j] == u'+' || s[j] == u'-')) ++j;
                if (j < n && IsDigit(s[j])) {
                    i = j;
                    while (i < n && IsDigit(s[i])) ++i;
                }
            }
            push(SqlTokenKind::Number, Text(s.substr(b, i - b)), b, i);
        } else if (IsNameStart(c)) {
            while (i < n && IsNameChar(s[i])) ++i;
            if (i < n && s[i] == u'$') ++i;  // Left$, Mid$, …
            push(SqlTokenKind::Name, Text(s.substr(b, i - b)), b, i);
        } else {
            ++i;
            switch (c) {
            case u'(': push(SqlTokenKind::LParen, u"(", b, i); break;
            case u')': push(SqlTokenKind::RParen, u")", b, i); break;
            case u',': push(SqlTokenKind::Comma, u",", b, i); break;
            case u'.': push(SqlTokenKind::Dot, u".", b, i); break;
            case u'!': push(SqlTokenKind::Bang, u"!", b, i); break;
            case u'*': push(SqlTokenKind::Star, u"*", b, i); break;
            case u';': push(SqlTokenKind::Semicolon, u";", b, i); break;
            case u'<':
            case u'>':
                if (i < n && (s[i] == u'=' || (c == u'<' && s[i] == u'>'))) ++i;
                push(SqlTokenKind::Operator, Text(s.substr(b, i - b)), b, i);
                break;
            default: push(SqlTokenKind::Operator, Text(1, c), b, i); break;
            }
        }
    }
    return out;
}

bool IsJetKeyword(TextView word) {
    static constexpr std::u16string_view kWords[] = {
        u"AND",    u"OR",      u"NOT",     u"XOR",    u"EQV",         u"IMP",       u"IS",       u"NULL",
        u"LIKE",   u"IN",      u"BETWEEN", u"TRUE",   u"FALSE",       u"YES",       u"NO",       u"ON",
        u"OFF",    u"MOD",     u"AS",      u"ASC",    u"DESC",        u"SELECT",    u"FROM",     u"WHERE",
        u"GROUP",  u"BY",      u"HAVING",  u"ORDER",  u"UNION",       u"ALL",       u"DISTINCT", u"DISTINCTROW",
        u"TOP",    u"PERCENT", u"INNER",   u"LEFT",   u"RIGHT",       u"OUTER",     u"JOIN",     u"INTO",
        u"VALUES", u"SET",     u"UPDATE",  u"DELETE", u"INSERT",      u"TRANSFORM", u"PIVOT",    u"PARAMETERS",
        u"EXISTS", u"ANY",     u"SOME",    u"WITH",   u"OWNERACCESS", u"OPTION",    u"TABLE",    u"ALIKE"};
    // UCase(word) == keyword, without the upper-cased copy; no keyword is longer than 11.
    if (word.size() < 2 || word.size() > 11) return false;
    return std::any_of(std::begin(kWords), std::end(kWords), [&](std::u16string_view k) {
        if (k.size() != word.size()) return false;
        for (std::size_t i = 0; i < k.size(); ++i) {
            if (UpperUnit(word[i]) != k[i]) return false;
        }
        return true;
    });
}

namespace {

// The reference starting at token i (a name); i moves past it.
SqlNameRef TakeReference(const std::vector<SqlToken>& toks, std::size_t& i, TextView src) {
    SqlNameRef ref;
    const std::size_t begin = toks[i].Begin;
    std::size_t end = toks[i].End;
    ref.Parts.push_back(toks[i].Value);
    const bool firstPlain = !toks[i].Bracketed;
    ++i;
    while (i + 1 < toks.size() && (toks[i].Kind == SqlTokenKind::Dot || toks[i].Kind == SqlTokenKind::Bang) &&
           toks[i].End == toks[i + 1].Begin) {
        if (toks[i + 1].Kind == SqlTokenKind::Name) {
            if (toks[i].Kind == SqlTokenKind::Bang) ref.Bang = true;
            ref.Parts.push_back(toks[i + 1].Value);
            end = toks[i + 1].End;
            i += 2;
        } else if (toks[i + 1].Kind == SqlTokenKind::Star && toks[i].Kind == SqlTokenKind::Dot) {
            ref.Star = true;
            end = toks[i + 1].End;
            i += 2;
            break;
        } else {
            break;
        }
    }
    ref.Written = Text(src.substr(begin, end - begin));
    ref.Function = firstPlain && ref.Parts.size() == 1 && i < toks.size() && toks[i].Kind == SqlTokenKind::LParen;
    return ref;
}

}  // namespace

std::vector<SqlNameRef> NameReferences(TextView expression) {
    std::vector<SqlToken> toks = ScanJetSql(expression);
    std::vector<SqlNameRef> out;
    std::size_t i = 0;
    while (i < toks.size()) {
        if (toks[i].Kind != SqlTokenKind::Name) {
            ++i;
            continue;
        }
        const bool keyword = !toks[i].Bracketed && IsJetKeyword(toks[i].Value);
        if (keyword) {
            // The name after AS defines an alias; it refers to nothing.
            const bool as = CompareNoCase(toks[i].Value, u"AS") == 0;
            ++i;
            if (as && i < toks.size() && toks[i].Kind == SqlTokenKind::Name) ++i;
            continue;
        }
        out.push_back(TakeReference(toks, i, expression));
    }
    return out;
}

bool IsSingleReference(TextView expression, SqlNameRef& out) {
    std::vector<SqlToken> toks = ScanJetSql(expression);
    if (toks.size() == 1 && toks[0].Kind == SqlTokenKind::Star) {
        out = SqlNameRef{};
        out.Star = true;
        // GCC 12 warns wrongly inside libstdc++ when a short literal is assigned to a string
        // after inlining (-Wrestrict, GCC bug 105329).
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
        out.Written = u"*";
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic pop
#endif
        return true;
    }
    if (toks.empty() || toks[0].Kind != SqlTokenKind::Name) return false;
    if (!toks[0].Bracketed && IsJetKeyword(toks[0].Value)) return false;
    std::size_t i = 0;
    SqlNameRef ref = TakeReference(toks, i, expression);
    if (i != toks.size() || ref.Function || ref.Bang || ref.Parts.size() > 2) return false;
    out = std::move(ref);
    return true;
}

}  // namespace morvane
