#include "jet/engine/JetSqlScanner.h"

#include <algorithm>
#include <iterator>

namespace morvane {

namespace {

bool IsNameStart(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || c >= 0x80; }
bool IsNameChar(char16_t c) { return IsNameStart(c) || (c >= u'0' && c <= u'9'); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0; }

// The scan of one text: each Scan… takes the token at mAt and moves past it.
class SqlScan {
public:
    explicit SqlScan(TextView s) : mText(s), mEnd(s.size()) {}

    std::vector<SqlToken> Run() {
        while (mAt < mEnd) {
            const char16_t c = mText[mAt];
            if (IsSpace(c)) ++mAt;
            else if (c == u'"' || c == u'\'') ScanString(c);
            else if (c == u'[') ScanDelimited(u']', SqlTokenKind::Name, true);
            else if (c == u'#') ScanDelimited(u'#', SqlTokenKind::Date, false);
            else if (StartsNumber(c)) ScanNumber();
            else if (IsNameStart(c)) ScanName();
            else ScanPunctuation(c);
        }
        return std::move(mOut);
    }

private:
    void Push(SqlTokenKind k, Text v, std::size_t b, bool bracketed = false) {
        mOut.push_back(SqlToken{k, std::move(v), bracketed, b, mAt});
    }

    // A quoted string; the quote doubled stands for itself.
    void ScanString(char16_t quote) {
        const std::size_t b = mAt++;
        Text v;
        while (mAt < mEnd) {
            if (mText[mAt] == quote) {
                if (mAt + 1 < mEnd && mText[mAt + 1] == quote) {
                    v.push_back(quote);
                    mAt += 2;
                    continue;
                }
                ++mAt;
                break;
            }
            v.push_back(mText[mAt++]);
        }
        Push(SqlTokenKind::String, std::move(v), b);
    }

    // [name] or #date#: the text up to the closing character (or the end).
    void ScanDelimited(char16_t closing, SqlTokenKind kind, bool bracketed) {
        const std::size_t b = mAt;
        std::size_t close = mText.find(closing, mAt + 1);
        if (close == TextView::npos) close = mEnd;
        Text v(mText.substr(mAt + 1, close - mAt - 1));
        mAt = std::min(close + 1, mEnd);
        Push(kind, std::move(v), b, bracketed);
    }

    // A digit, or a point before a digit where no name or closing parenthesis is before it.
    bool StartsNumber(char16_t c) const {
        if (IsDigit(c)) return true;
        return c == u'.' && mAt + 1 < mEnd && IsDigit(mText[mAt + 1]) &&
               (mOut.empty() || (mOut.back().Kind != SqlTokenKind::Name && mOut.back().Kind != SqlTokenKind::RParen));
    }

    void ScanNumber() {
        const std::size_t b = mAt;
        while (mAt < mEnd && (IsDigit(mText[mAt]) || mText[mAt] == u'.')) ++mAt;
        if (mAt < mEnd && (mText[mAt] == u'E' || mText[mAt] == u'e')) {
            std::size_t j = mAt + 1;
            if (j < mEnd && (mText[j] == u'+' || mText[j] == u'-')) ++j;
            if (j < mEnd && IsDigit(mText[j])) {
                mAt = j;
                while (mAt < mEnd && IsDigit(mText[mAt])) ++mAt;
            }
        }
        Push(SqlTokenKind::Number, Text(mText.substr(b, mAt - b)), b);
    }

    void ScanName() {
        const std::size_t b = mAt;
        while (mAt < mEnd && IsNameChar(mText[mAt])) ++mAt;
        if (mAt < mEnd && mText[mAt] == u'$') ++mAt;  // Left$, Mid$, …
        Push(SqlTokenKind::Name, Text(mText.substr(b, mAt - b)), b);
    }

    void ScanPunctuation(char16_t c) {
        const std::size_t b = mAt++;
        switch (c) {
        case u'(': Push(SqlTokenKind::LParen, u"(", b); break;
        case u')': Push(SqlTokenKind::RParen, u")", b); break;
        case u',': Push(SqlTokenKind::Comma, u",", b); break;
        case u'.': Push(SqlTokenKind::Dot, u".", b); break;
        case u'!': Push(SqlTokenKind::Bang, u"!", b); break;
        case u'*': Push(SqlTokenKind::Star, u"*", b); break;
        case u';': Push(SqlTokenKind::Semicolon, u";", b); break;
        case u'<':
        case u'>':
            if (mAt < mEnd && (mText[mAt] == u'=' || (c == u'<' && mText[mAt] == u'>'))) ++mAt;
            Push(SqlTokenKind::Operator, Text(mText.substr(b, mAt - b)), b);
            break;
        default: Push(SqlTokenKind::Operator, Text(1, c), b); break;
        }
    }

    TextView mText;
    std::size_t mEnd;
    std::size_t mAt = 0;
    std::vector<SqlToken> mOut;
};

}  // namespace

std::vector<SqlToken> ScanJetSql(TextView s) { return SqlScan(s).Run(); }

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
