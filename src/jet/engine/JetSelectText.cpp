// The parts of a SELECT text that the query shapes need: its select list, its FROM list, the
// fields it gives, and the heading lists of crosstabs.
#include <algorithm>

#include "jet/engine/JetQueryShaper.h"

namespace morvane::queryshape {

namespace {

// Words that end the select list or the FROM list. They count only outside brackets, so a field
// written [Order] does not end a list.
const std::vector<Text> kStopWords = {u"FROM", u"WHERE", u"UNION", u"GROUP", u"HAVING", u"ORDER", u"INTO", u"PIVOT"};

bool IsStopWord(const SqlToken& t) {
    if (t.Kind != SqlTokenKind::Name || t.Bracketed) return false;
    return std::any_of(kStopWords.begin(), kStopWords.end(), [&](const Text& w) { return SameName(w, t.Value); });
}

// DISTINCT, DISTINCTROW, ALL, TOP n [PERCENT]: the index of the first token after them.
std::size_t SkipQuantifiers(const std::vector<SqlToken>& toks, std::size_t i) {
    // Loops because the words combine: for TOP 5 PERCENT the first round steps over TOP and its
    // number, the next over PERCENT. With TOP as the last token the index passes the end, so
    // callers must test it with < and not with ==.
    while (i < toks.size()) {
        if (IsWord(toks[i], "DISTINCT") || IsWord(toks[i], "DISTINCTROW") || IsWord(toks[i], "ALL") ||
            IsWord(toks[i], "PERCENT")) {
            ++i;
        } else if (IsWord(toks[i], "TOP")) {
            i += 2;
        } else {
            break;
        }
    }
    return i;
}

// One item of the select list, toks[begin, end): [expression] [AS alias].
void AddSelectItem(TextView sql, const std::vector<SqlToken>& toks, std::size_t begin, std::size_t end,
                   SelectText& out) {
    if (end <= begin) return;
    std::size_t asAt = end;
    // The last AS of the item wins. Without one, asAt stays at end, the whole item is the
    // expression and the alias is empty.
    for (std::size_t k = begin; k < end; ++k)
        if (IsWord(toks[k], "AS")) asAt = k;
    const std::size_t exprEnd = asAt;
    if (exprEnd <= begin) return;
    // Cut from the source text rather than joined from tokens, so the expression keeps its spacing
    // and brackets as written.
    Text expr(sql.substr(toks[begin].Begin, toks[exprEnd - 1].End - toks[begin].Begin));
    Text alias = asAt + 1 < end ? toks[asAt + 1].Value : Text();
    out.Items.emplace_back(std::move(expr), std::move(alias));
}

// The select list from toks[i]: its items into out; the index where it ends.
std::size_t ParseSelectList(TextView sql, const std::vector<SqlToken>& toks, std::size_t i, SelectText& out) {
    // Only commas at depth 0 part the items: `Mid(a,1,2) AS x, b` gives two items, Mid(a,1,2) with
    // alias x, and b.
    int depth = 0;
    std::size_t itemBegin = i;
    for (; i < toks.size(); ++i) {
        const SqlToken& t = toks[i];
        if (t.Kind == SqlTokenKind::LParen) ++depth;
        else if (t.Kind == SqlTokenKind::RParen) {
            // A closing parenthesis at depth 0 belongs to one opened before the SELECT, as around
            // a derived table, so the list ends here.
            if (depth == 0) break;
            --depth;
        } else if (depth == 0 && t.Kind == SqlTokenKind::Comma) {
            AddSelectItem(sql, toks, itemBegin, i, out);
            itemBegin = i + 1;
        } else if (depth == 0 && (IsStopWord(t) || t.Kind == SqlTokenKind::Semicolon)) {
            break;
        }
    }
    // The last item has no comma after it and is added here; an empty range adds nothing.
    AddSelectItem(sql, toks, itemBegin, i, out);
    return i;
}

// Brackets make a keyword usable as a name. Without them a keyword is refused, which also keeps it
// from being read as the alias of the name before it.
bool IsObjectName(const SqlToken& t) { return t.Kind == SqlTokenKind::Name && (t.Bracketed || !IsJetKeyword(t.Value)); }

// The names after FROM (toks[i] is the first token after it), JOIN or a comma, each with an
// optional [AS] alias.
void ParseFromList(const std::vector<SqlToken>& toks, std::size_t i, SelectText& out) {
    // True while a table name is due. For `A AS x INNER JOIN B ON x.id = B.id` the result is (A,
    // x) and (B, B): the name after JOIN is taken, and ON turns the flag off so that x, id and B
    // in the condition are not. Parentheses around joins fall through without changing it.
    bool expectName = true;
    for (; i < toks.size(); ++i) {
        const SqlToken& t = toks[i];
        if (IsStopWord(t) && !IsWord(t, "FROM")) break;
        if (t.Kind == SqlTokenKind::Semicolon) break;
        if (IsWord(t, "JOIN") || t.Kind == SqlTokenKind::Comma) {
            expectName = true;
            continue;
        }
        if (IsWord(t, "ON")) {
            expectName = false;
            continue;
        }
        if (expectName && IsObjectName(t)) {
            Text alias = t.Value;
            std::size_t k = i + 1;
            if (k < toks.size() && IsWord(toks[k], "AS")) ++k;
            if (k < toks.size() && IsObjectName(toks[k])) {
                alias = toks[k].Value;
                // Steps onto the alias so that the loop does not read it again.
                i = k;
            }
            out.From.emplace_back(t.Value, alias);
            expectName = false;
        }
    }
}

}  // namespace

SelectText ParseFirstSelect(TextView sql) {
    SelectText out;
    std::vector<SqlToken> toks = ScanJetSql(sql);
    std::size_t i = 0;
    while (i < toks.size() && toks[i].Kind == SqlTokenKind::LParen) ++i;
    if (i < toks.size() && IsWord(toks[i], "TABLE") && i + 1 < toks.size()) {
        out.Object = toks[i + 1].Value;
        return out;
    }
    // A text that starts with some other name, bracketed or not, is taken as the name of a table
    // or query; only its first token is kept.
    if (i < toks.size() && toks[i].Kind == SqlTokenKind::Name && !IsWord(toks[i], "SELECT")) {
        out.Object = toks[i].Value;
        return out;
    }
    if (i >= toks.size()) return out;
    i = ParseSelectList(sql, toks, SkipQuantifiers(toks, i + 1), out);
    // The list may also have ended at a parenthesis, a semicolon, another stop word or the end of
    // the text; then From stays empty.
    if (i < toks.size() && IsWord(toks[i], "FROM")) ParseFromList(toks, i + 1, out);
    return out;
}

std::vector<Text> SelectFields(TextView sql, const InputFieldsFn& fieldsOf) {
    SelectText sel = ParseFirstSelect(sql);
    Shaper shaper(fieldsOf);
    shaper.LooseTables = true;
    // An input whose fields are not known keeps nullopt: a star over it adds no columns, while
    // columns named outright still come through.
    for (const auto& [name, alias] : sel.From)
        shaper.Inputs.push_back({name, alias, fieldsOf ? fieldsOf(name) : std::nullopt});
    std::vector<Column> cols;
    if (!sel.Object.empty()) {
        // With Object set there are no inputs, so Expand asks fieldsOf for the object's fields; an
        // unknown object gives an empty result.
        shaper.Expand(sel.Object, cols);
    } else {
        for (const auto& [expr, alias] : sel.Items) shaper.AddColumn(expr, alias, cols);
    }
    // Names are settled last, as a qualifier is added only to repeated ones: `SELECT a.ID, b.ID,
    // a.ID + 1 FROM a, b` gives a.ID, b.ID and Expr1000.
    return shaper.Names(cols);
}

std::vector<Text> HeadingValues(const std::vector<SqlToken>& toks, std::size_t begin, std::size_t end) {
    std::vector<Text> out;
    for (std::size_t i = begin; i < end; ++i) {
        const SqlToken& t = toks[i];
        if (t.Kind == SqlTokenKind::String) {
            out.push_back(t.Value);
        } else if (t.Kind == SqlTokenKind::Number) {
            // The sign is a token of its own, so it is looked up one back, but not before begin.
            // Tokens other than strings and numbers are passed over: `-1, 2` gives "-1" and "2".
            const bool negative = i > begin && toks[i - 1].Kind == SqlTokenKind::Operator && toks[i - 1].Value == u"-";
            out.push_back(negative ? u"-" + t.Value : t.Value);
        }
    }
    return out;
}

bool PivotInList(TextView expression, std::vector<Text>& headings) {
    const std::vector<SqlToken> toks = ScanJetSql(expression);
    // The shortest match has four tokens, as in `x In ()`, and the list must close the expression.
    if (toks.size() < 4 || toks.back().Kind != SqlTokenKind::RParen) return false;
    // The opening parenthesis of the final list.
    std::size_t open = toks.size() - 1;
    int depth = 0;
    // Walks back from the last parenthesis to its partner. In `Month(d) In (1,2)` that is token 5,
    // with In at 4, so the headings are read from tokens 6 to 8.
    for (std::size_t i = toks.size(); i-- > 0;) {
        if (toks[i].Kind == SqlTokenKind::RParen) ++depth;
        else if (toks[i].Kind == SqlTokenKind::LParen && --depth == 0) {
            open = i;
            break;
        }
    }
    if (depth != 0 || open < 2 || !IsWord(toks[open - 1], "IN")) return false;
    // depth is 0 again here and now counts the parentheses before the In, which must balance.
    // headings is written only on success.
    for (std::size_t i = 0; i + 1 < open; ++i)
        if (toks[i].Kind == SqlTokenKind::LParen) ++depth;
        else if (toks[i].Kind == SqlTokenKind::RParen) --depth;
    if (depth != 0) return false;  // the In lies inside a call or a parenthesis
    headings = HeadingValues(toks, open + 1, toks.size() - 1);
    return true;
}

}  // namespace morvane::queryshape
