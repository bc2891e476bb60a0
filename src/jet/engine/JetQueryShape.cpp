#include "jet/engine/JetQueryShape.h"

#include <algorithm>
#include <map>

#include "jet/engine/JetSqlScanner.h"
#include "jet/format/JetCatalog.h"

namespace morvane {

namespace {

bool SameName(TextView a, TextView b) { return CompareNoCase(a, b) == 0; }

Text WithoutBrackets(TextView s) {
    Text out;
    for (char16_t c : s)
        if (c != u'[' && c != u']') out.push_back(c);
    return out;
}

struct Input {
    Text Name;   // the table or query
    Text Alias;  // how the query refers to it
    std::optional<std::vector<Text>> Fields;
};

struct Column {
    Text Name;
    Text Qualifier;  // for column references: the input as the query names it
    bool Reference = false;
};

class Shaper {
public:
    Shaper(const InputFieldsFn& fieldsOf) : mFieldsOf(fieldsOf) {}

    std::vector<Input> Inputs;
    bool LooseTables = false;  // union texts: any known table or query qualifies a field

    const Input* FindInput(TextView name) const {
        for (const auto& in : Inputs)
            if (SameName(in.Alias, name)) return &in;
        for (const auto& in : Inputs)
            if (SameName(in.Name, name)) return &in;
        return nullptr;
    }

    bool HasField(const std::vector<Text>& fields, TextView f) const {
        return std::any_of(fields.begin(), fields.end(), [&](const Text& x) { return SameName(x, f); });
    }

    std::optional<std::vector<Text>> KnownObjectFields(const Text& name) const {
        if (!mFieldsOf) return std::nullopt;
        return mFieldsOf(name);
    }

    // Expands T.* (or * with an empty table) into columns.
    void Expand(const Text& table, std::vector<Column>& out) const {
        if (table.empty()) {
            for (const auto& in : Inputs)
                if (in.Fields)
                    for (const auto& f : *in.Fields) out.push_back({f, in.Alias, true});
            return;
        }
        if (const Input* in = FindInput(table)) {
            if (in->Fields)
                for (const auto& f : *in->Fields) out.push_back({f, in->Alias, true});
            return;
        }
        if (auto fields = KnownObjectFields(table))
            for (const auto& f : *fields) out.push_back({f, table, true});
    }

    void AddColumn(const Text& expression, const Text& alias, std::vector<Column>& out) {
        if (!alias.empty()) {
            out.push_back({alias, {}, false});
            return;
        }
        SqlNameRef ref;
        if (IsSingleReference(expression, ref)) {
            if (ref.Star) {
                Expand(ref.Parts.empty() ? Text() : ref.Parts[0], out);
                return;
            }
            if (ref.Parts.size() == 2) {
                out.push_back({ref.Parts[1], ref.Parts[0], true});
                return;
            }
            Text qualifier;
            for (const auto& in : Inputs)
                if (in.Fields && HasField(*in.Fields, ref.Parts[0])) {
                    qualifier = in.Alias;
                    break;
                }
            out.push_back({ref.Parts[0], qualifier, true});
            return;
        }
        out.push_back({T("Expr") + NumberText(mNextExpr++), {}, false});
    }

    // A name reference that is a field of an input (or an output alias), not a parameter.
    bool IsField(const SqlNameRef& ref, const std::vector<Text>& aliases) const {
        if (ref.Parts.size() == 1) {
            const Text& f = ref.Parts[0];
            if (HasField(aliases, f)) return true;
            bool unknown = false;
            for (const auto& in : Inputs) {
                if (!in.Fields) {
                    unknown = true;
                    continue;
                }
                if (HasField(*in.Fields, f)) return true;
            }
            if (FindInput(f)) return true;
            if (LooseTables && KnownObjectFields(f)) return true;  // FROM x in a union's text
            return unknown;
        }
        if (const Input* in = FindInput(ref.Parts[0])) {
            return !in->Fields || HasField(*in->Fields, ref.Parts[1]);
        }
        if (LooseTables) {
            if (auto fields = KnownObjectFields(ref.Parts[0])) return HasField(*fields, ref.Parts[1]);
        }
        return false;
    }

    void ScanParameters(TextView expression, const std::vector<Text>& declared, const std::vector<Text>& aliases,
                        std::vector<Text>& params) const {
        for (const SqlNameRef& ref : NameReferences(expression)) {
            if (ref.Function || ref.Star || ref.Parts.empty()) continue;
            if (IsField(ref, aliases)) continue;
            const Text bare = WithoutBrackets(ref.Written);
            auto same = [&](const Text& d) { return SameName(WithoutBrackets(d), bare); };
            if (std::any_of(declared.begin(), declared.end(), same)) continue;
            const Text name = ref.Parts.size() == 1 ? ref.Parts[0] : ref.Written;
            if (std::any_of(params.begin(), params.end(), same)) continue;
            params.push_back(name);
        }
    }

    std::vector<Text> Names(const std::vector<Column>& cols) const {
        std::map<Text, int> counts;
        for (const auto& c : cols) ++counts[CaseFold(c.Name)];
        std::vector<Text> out;
        for (const auto& c : cols) {
            if (c.Reference && !c.Qualifier.empty() && counts[CaseFold(c.Name)] > 1)
                out.push_back(c.Qualifier + u"." + c.Name);
            else out.push_back(c.Name);
        }
        return out;
    }

    int mNextExpr = 1000;

private:
    const InputFieldsFn& mFieldsOf;
};

const std::vector<Text> kStopWords = {u"FROM", u"WHERE", u"UNION", u"GROUP", u"HAVING", u"ORDER", u"INTO", u"PIVOT"};

bool IsWord(const SqlToken& t, const char* word) {
    return t.Kind == SqlTokenKind::Name && !t.Bracketed && SameName(t.Value, T(word));
}

struct SelectText {
    std::vector<std::pair<Text, Text>> Items;  // expression, alias
    std::vector<std::pair<Text, Text>> From;   // name, alias
    Text Object;                               // TABLE x or a bare name
};

// The select list and FROM list of the first SELECT in a text.
SelectText ParseFirstSelect(TextView sql) {
    SelectText out;
    std::vector<SqlToken> toks = ScanJetSql(sql);
    std::size_t i = 0;
    while (i < toks.size() && toks[i].Kind == SqlTokenKind::LParen) ++i;
    if (i < toks.size() && IsWord(toks[i], "TABLE") && i + 1 < toks.size()) {
        out.Object = toks[i + 1].Value;
        return out;
    }
    if (i < toks.size() && toks[i].Kind == SqlTokenKind::Name && !IsWord(toks[i], "SELECT")) {
        out.Object = toks[i].Value;
        return out;
    }
    if (i >= toks.size()) return out;
    ++i;
    // DISTINCT, DISTINCTROW, ALL, TOP n [PERCENT]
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
    auto isStop = [&](const SqlToken& t) {
        if (t.Kind != SqlTokenKind::Name || t.Bracketed) return false;
        return std::any_of(kStopWords.begin(), kStopWords.end(), [&](const Text& w) { return SameName(w, t.Value); });
    };
    int depth = 0;
    std::size_t itemBegin = i;
    auto finishItem = [&](std::size_t end) {
        if (end <= itemBegin) return;
        // [expression] [AS alias]
        std::size_t asAt = end;
        for (std::size_t k = itemBegin; k < end; ++k)
            if (IsWord(toks[k], "AS")) asAt = k;
        const std::size_t exprEnd = asAt;
        if (exprEnd <= itemBegin) return;
        Text expr(sql.substr(toks[itemBegin].Begin, toks[exprEnd - 1].End - toks[itemBegin].Begin));
        Text alias = asAt + 1 < end ? toks[asAt + 1].Value : Text();
        out.Items.emplace_back(std::move(expr), std::move(alias));
    };
    for (; i < toks.size(); ++i) {
        const SqlToken& t = toks[i];
        if (t.Kind == SqlTokenKind::LParen) ++depth;
        else if (t.Kind == SqlTokenKind::RParen) {
            if (depth == 0) break;
            --depth;
        } else if (depth == 0 && t.Kind == SqlTokenKind::Comma) {
            finishItem(i);
            itemBegin = i + 1;
        } else if (depth == 0 && (isStop(t) || t.Kind == SqlTokenKind::Semicolon)) {
            break;
        }
    }
    finishItem(i);
    if (i < toks.size() && IsWord(toks[i], "FROM")) {
        ++i;
        // Names after FROM, JOIN or a comma, each with an optional [AS] alias.
        bool expectName = true;
        for (; i < toks.size(); ++i) {
            const SqlToken& t = toks[i];
            if (isStop(t) && !IsWord(t, "FROM")) break;
            if (t.Kind == SqlTokenKind::Semicolon) break;
            if (IsWord(t, "JOIN") || t.Kind == SqlTokenKind::Comma) {
                expectName = true;
                continue;
            }
            if (IsWord(t, "ON")) {
                expectName = false;
                continue;
            }
            if (expectName && t.Kind == SqlTokenKind::Name && (t.Bracketed || !IsJetKeyword(t.Value))) {
                Text alias = t.Value;
                std::size_t k = i + 1;
                if (k < toks.size() && IsWord(toks[k], "AS")) ++k;
                if (k < toks.size() && toks[k].Kind == SqlTokenKind::Name &&
                    (toks[k].Bracketed || !IsJetKeyword(toks[k].Value))) {
                    alias = toks[k].Value;
                    i = k;
                }
                out.From.emplace_back(t.Value, alias);
                expectName = false;
            }
        }
    }
    return out;
}

// The result fields of a SELECT text (a union part or a derived table).
std::vector<Text> SelectFields(TextView sql, const InputFieldsFn& fieldsOf) {
    SelectText sel = ParseFirstSelect(sql);
    Shaper shaper(fieldsOf);
    shaper.LooseTables = true;
    for (const auto& [name, alias] : sel.From)
        shaper.Inputs.push_back({name, alias, fieldsOf ? fieldsOf(name) : std::nullopt});
    std::vector<Column> cols;
    if (!sel.Object.empty()) {
        shaper.Expand(sel.Object, cols);
    } else {
        for (const auto& [expr, alias] : sel.Items) shaper.AddColumn(expr, alias, cols);
    }
    return shaper.Names(cols);
}

// The values of a heading list (strings and numbers, a number with its sign) in
// toks[begin, end).
std::vector<Text> HeadingValues(const std::vector<SqlToken>& toks, std::size_t begin, std::size_t end) {
    std::vector<Text> out;
    for (std::size_t i = begin; i < end; ++i) {
        const SqlToken& t = toks[i];
        if (t.Kind == SqlTokenKind::String) {
            out.push_back(t.Value);
        } else if (t.Kind == SqlTokenKind::Number) {
            const bool negative = i > begin && toks[i - 1].Kind == SqlTokenKind::Operator && toks[i - 1].Value == u"-";
            out.push_back(negative ? u"-" + t.Value : t.Value);
        }
    }
    return out;
}

// Older files keep a crosstab's fixed column headings in the pivot expression itself:
// `expression In (value, …)`, the In at bracket depth 0 and its list closing the expression.
bool PivotInList(TextView expression, std::vector<Text>& headings) {
    const std::vector<SqlToken> toks = ScanJetSql(expression);
    if (toks.size() < 4 || toks.back().Kind != SqlTokenKind::RParen) return false;
    // The opening parenthesis of the final list.
    std::size_t open = toks.size() - 1;
    int depth = 0;
    for (std::size_t i = toks.size(); i-- > 0;) {
        if (toks[i].Kind == SqlTokenKind::RParen) ++depth;
        else if (toks[i].Kind == SqlTokenKind::LParen && --depth == 0) {
            open = i;
            break;
        }
    }
    if (depth != 0 || open < 2 || !IsWord(toks[open - 1], "IN")) return false;
    for (std::size_t i = 0; i + 1 < open; ++i)
        if (toks[i].Kind == SqlTokenKind::LParen) ++depth;
        else if (toks[i].Kind == SqlTokenKind::RParen) --depth;
    if (depth != 0) return false;  // the In lies inside a call or a parenthesis
    headings = HeadingValues(toks, open + 1, toks.size() - 1);
    return true;
}

void NoteUnknown(QueryShape& shape, const Text& name) {
    for (const Text& known : shape.UnknownInputs)
        if (SameName(known, name)) return;
    shape.UnknownInputs.push_back(name);
}

bool SameExpression(TextView a, TextView b) { return SameName(WithoutBrackets(a), WithoutBrackets(b)); }

}  // namespace

void PivotValues::Add(const Variant& value) {
    const auto& v = value.Value();
    if (value.IsNull()) {
        mNull = true;
        return;
    }
    Text key;
    if (const Text* text = std::get_if<Text>(&v)) {
        if (text->empty()) return;
        key = u"t" + CaseFold(*text);
    } else if (const bool* flag = std::get_if<bool>(&v)) {
        key = *flag ? u"b-1" : u"b0";
    } else {
        key = u"v" + value.ToText();
    }
    if (mKeys.insert(std::move(key)).second) mValues.push_back(value);
}

namespace {

// Text as the engine's general order sorts it first: without letter case and with the accented
// Latin letters by their base letter (é with e, ß as ss, æ as ae).
Text PrimaryKey(TextView text) {
    static constexpr char kBase[] = "aaaaaaaceeeeiiiidnooooo/ouuuuyty";  // U+00E0 ... U+00FF after folding
    Text out;
    for (char16_t c : CaseFold(text)) {
        if (c == u'\u00DF') {
            out += u"ss";
        } else if (c == u'\u00E6') {
            out += u"ae";
        } else if (c >= 0xE0 && c <= 0xFF && c != 0xF7) {
            out.push_back(static_cast<char16_t>(kBase[c - 0xE0]));
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Yes/No as the engine's numbers; every other value by CStr.
Text HeadingName(const Variant& value) {
    if (const bool* flag = std::get_if<bool>(&value.Value())) return *flag ? u"-1" : u"0";
    return value.ToText();
}

double NumberOf(const Variant& value) {
    const auto& v = value.Value();
    if (const auto* n = std::get_if<std::int64_t>(&v)) return static_cast<double>(*n);
    if (const auto* d = std::get_if<double>(&v)) return *d;
    if (const auto* c = std::get_if<CurrencyValue>(&v)) return static_cast<double>(c->TenThousandths) / 10000.0;
    if (const auto* t = std::get_if<DateValue>(&v)) return t->Serial;
    if (const auto* b = std::get_if<bool>(&v)) return *b ? -1.0 : 0.0;
    return 0.0;
}

}  // namespace

std::vector<Text> PivotValues::Headings(bool descending) const {
    std::vector<Variant> sorted = mValues;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Variant& a, const Variant& b) {
        const Text* x = std::get_if<Text>(&a.Value());
        const Text* y = std::get_if<Text>(&b.Value());
        if (x && y) {
            const int primary = PrimaryKey(*x).compare(PrimaryKey(*y));
            return primary != 0 ? primary < 0 : CompareNoCase(*x, *y) < 0;
        }
        if (x || y) return y != nullptr;  // a column holds one kind; numbers before texts otherwise
        return NumberOf(a) < NumberOf(b);
    });
    if (descending) std::reverse(sorted.begin(), sorted.end());
    std::vector<Text> out;
    if (mNull && !descending) out.push_back(u"<>");
    for (const Variant& v : sorted) out.push_back(HeadingName(v));
    if (mNull && descending) out.push_back(u"<>");
    return out;
}

namespace {

// A crosstab without fixed headings: the columns its pivot makes of the data, where they can
// be read, and what is in doubt about them.
void PivotColumns(const QueryDefRow& pivot, const Shaper& shaper, const std::vector<const QueryDefRow*>& orders,
                  bool criteria, const PivotHeadingsFn& pivotOf, std::vector<Column>& cols, QueryShape& shape) {
    const Text fixIt = u"PIVOT ... IN (...) would fix them";
    SqlNameRef ref;
    const Input* input = nullptr;
    Text column;
    if (IsSingleReference(pivot.Expression, ref) && !ref.Star && !ref.Parts.empty()) {
        if (ref.Parts.size() == 2) {
            input = shaper.FindInput(ref.Parts[0]);
            column = ref.Parts[1];
        } else if (ref.Parts.size() == 1) {
            column = ref.Parts[0];
            for (const auto& in : shaper.Inputs)
                if (in.Fields && shaper.HasField(*in.Fields, column)) {
                    input = &in;
                    break;
                }
        }
    }
    if (!input) {
        shape.Doubts.push_back(u"its column headings are the values of the expression " + pivot.Expression +
                               u" in the data, which are not known here; they are left out (" + fixIt + u")");
        return;
    }
    bool descending = false;
    for (const auto* o : orders)
        if (SameExpression(o->Expression, pivot.Expression) && SameName(o->Name1, u"D")) descending = true;
    std::optional<std::vector<Text>> headings;
    if (pivotOf) headings = pivotOf(input->Name, column, descending);
    if (!headings) {
        shape.Doubts.push_back(u"its column headings are the values of " + input->Name + u"." + column +
                               u" in the data, which cannot be read here; they are left out (" + fixIt + u")");
        return;
    }
    shape.Doubts.push_back(
        u"its column headings are the values of " + input->Name + u"." + column + u" in the data now (" +
        NumberText(static_cast<std::int64_t>(headings->size())) + u"), and change with the data" +
        (criteria ? u"; its criteria or joins may leave some of them out" : u"") + u" (" + fixIt + u")");
    for (auto& h : *headings) cols.push_back({std::move(h), {}, false});
}

}  // namespace

QueryShape BuildQueryShape(QueryType type, std::vector<QueryDefRow> rows, const Text& columnHeadings,
                           const InputFieldsFn& fieldsOf, const PivotHeadingsFn& pivotOf) {
    std::stable_sort(rows.begin(), rows.end(), [](const QueryDefRow& a, const QueryDefRow& b) {
        if (a.Attribute != b.Attribute) return a.Attribute < b.Attribute;
        // Order is a big-endian number; shorter means smaller when the longer has leading 0s.
        std::string x = a.Order, y = b.Order;
        if (x.size() < y.size()) x.insert(0, y.size() - x.size(), '\0');
        if (y.size() < x.size()) y.insert(0, x.size() - y.size(), '\0');
        return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](char p, char q) {
            return static_cast<unsigned char>(p) < static_cast<unsigned char>(q);
        });
    });
    namespace queryattr = jetformat::queryattr;
    namespace queryflag = jetformat::queryflag;
    auto rowsOf = [&](int attribute) {
        std::vector<const QueryDefRow*> out;
        for (const auto& r : rows)
            if (r.Attribute == attribute) out.push_back(&r);
        return out;
    };

    QueryShape shape;
    Shaper shaper(fieldsOf);
    std::vector<Text> declared;
    for (const auto* r : rowsOf(queryattr::kParameter))
        if (!r->Name1.empty()) declared.push_back(r->Name1);

    if (type == QueryType::Union) {
        std::vector<Text> params = declared;
        bool first = true;
        for (const auto* part : rowsOf(queryattr::kInput)) {
            SelectText sel = ParseFirstSelect(part->Expression);
            Shaper partShaper(fieldsOf);
            partShaper.LooseTables = true;
            for (const auto& [name, alias] : sel.From) {
                partShaper.Inputs.push_back({name, alias, fieldsOf ? fieldsOf(name) : std::nullopt});
                if (!partShaper.Inputs.back().Fields) NoteUnknown(shape, name);
            }
            if (first) {
                shape.Fields = SelectFields(part->Expression, fieldsOf);
                first = false;
            }
            std::vector<Text> implicit;
            partShaper.ScanParameters(part->Expression, params, {}, implicit);
            for (auto& p : implicit) params.push_back(p);
        }
        shape.Parameters = std::move(params);
        return shape;
    }

    for (const auto* r : rowsOf(queryattr::kInput)) {
        Input in;
        in.Name = r->Name1;
        in.Alias = r->Name2.empty() ? r->Name1 : r->Name2;
        if (r->Name1.empty() && !r->Expression.empty()) {
            // A derived table: FROM (SELECT …) AS alias.
            in.Name = in.Alias;
            in.Fields = SelectFields(r->Expression, fieldsOf);
        } else if (fieldsOf) {
            in.Fields = fieldsOf(r->Name1);
        }
        if (!in.Fields) NoteUnknown(shape, in.Name);
        shaper.Inputs.push_back(std::move(in));
    }
    bool allFields = false;
    for (const auto* r : rowsOf(queryattr::kFlags))
        if (r->Flag & queryflag::kAllFields) allFields = true;

    const bool hasFields = type == QueryType::Select || type == QueryType::MakeTable || type == QueryType::Crosstab;
    std::vector<Text> aliases;
    for (const auto* r : rowsOf(queryattr::kColumn))
        if (!r->Name1.empty()) aliases.push_back(r->Name1);
    if (hasFields) {
        std::vector<Column> cols;
        if (allFields && type != QueryType::Crosstab) shaper.Expand({}, cols);
        for (const auto* r : rowsOf(queryattr::kColumn)) {
            if (type == QueryType::Crosstab && !(r->Flag & queryflag::kRowHeading)) continue;
            shaper.AddColumn(r->Expression, r->Name1, cols);
        }
        if (type == QueryType::Crosstab) {
            std::vector<Text> headings;
            if (!columnHeadings.empty()) {
                const std::vector<SqlToken> toks = ScanJetSql(columnHeadings);
                headings = HeadingValues(toks, 0, toks.size());
            } else {
                const QueryDefRow* pivot = nullptr;
                for (const auto* r : rowsOf(queryattr::kColumn))
                    if (r->Flag & queryflag::kPivot) {
                        pivot = r;
                        if (PivotInList(r->Expression, headings)) break;
                        pivot = nullptr;
                    }
                if (!pivot) {
                    for (const auto* r : rowsOf(queryattr::kColumn))
                        if (r->Flag & queryflag::kPivot) {
                            const bool criteria = shaper.Inputs.size() > 1 || !rowsOf(queryattr::kWhere).empty() ||
                                                  !rowsOf(queryattr::kHaving).empty();
                            PivotColumns(*r, shaper, rowsOf(queryattr::kOrderBy), criteria, pivotOf, cols, shape);
                            break;
                        }
                }
            }
            for (auto& h : headings) cols.push_back({std::move(h), {}, false});
        }
        shape.Fields = shaper.Names(cols);
    }

    std::vector<Text> implicit;
    for (int attribute : {queryattr::kColumn, queryattr::kJoin, queryattr::kWhere, queryattr::kGroupBy,
                          queryattr::kHaving, queryattr::kOrderBy})
        for (const auto* r : rowsOf(attribute)) shaper.ScanParameters(r->Expression, declared, aliases, implicit);
    shape.Parameters = declared;
    for (auto& p : implicit) shape.Parameters.push_back(std::move(p));
    return shape;
}

}  // namespace morvane
