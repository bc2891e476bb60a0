/*
 * Rebuilds a query's result columns and parameters from its stored rows, and names the columns a
 * crosstab draws from its data. BuildQueryShape sorts the rows, leaves a union to UnionShape, and
 * otherwise loads the inputs into a Shaper, names the result columns where the type has them, and
 * last scans the expressions for undeclared parameters. The inputs must be loaded first, since
 * expanding all fields and telling a field from a parameter both rest on them. Whatever cannot be
 * known goes into UnknownInputs or Doubts and the work carries on. PivotValues stands apart: it is
 * fed one value at a time through Add and then asked for its Headings.
 */
#include "jet/engine/JetQueryShape.h"

#include <algorithm>
#include <string>

#include "jet/engine/JetQueryShaper.h"
#include "jet/engine/JetSqlScanner.h"
#include "jet/format/JetCatalog.h"

namespace morvane {

using namespace queryshape;

namespace {

// Keeps the first spelling when several rows or union parts name the same input.
void NoteUnknown(QueryShape& shape, const Text& name) {
    for (const Text& known : shape.UnknownInputs)
        if (SameName(known, name)) return;
    shape.UnknownInputs.push_back(name);
}

// Compares the written text, not the meaning; brackets do not count, so ORDER BY [Region] matches
// a pivot written Region.
bool SameExpression(TextView a, TextView b) { return SameName(WithoutBrackets(a), WithoutBrackets(b)); }

}  // namespace

void PivotValues::Add(const Variant& value) {
    const auto& v = value.Value();
    if (value.IsNull()) {
        mNull = true;
        return;
    }
    // The first letter of the key keeps the kinds apart: the text "5" gives t5 and the number 5
    // gives v5, so they stay two values.
    Text key;
    if (const Text* text = std::get_if<Text>(&v)) {
        if (text->empty()) return;
        key = u"t" + CaseFold(*text);
    } else if (const bool* flag = std::get_if<bool>(&v)) {
        key = *flag ? u"b-1" : u"b0";
    } else {
        key = u"v" + value.ToText();
    }
    // Only a new key stores its value, so "East" followed by "EAST" leaves one column, named East.
    if (mKeys.insert(std::move(key)).second) mValues.push_back(value);
}

namespace {

// Text as the engine's general order sorts it first: without letter case and with the accented
// Latin letters by their base letter (é with e, ß as ss, æ as ae).
Text PrimaryKey(TextView text) {
    // Indexed by the letter's distance from U+00E0, so é (U+00E9) reads position 9, an e. The
    // places of æ and ÷ are never read, as both are handled apart below, but they must stay or
    // every later letter would shift.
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

// Gives values that are not text a common scale for sorting. Yes is -1 and so comes before No at
// 0; a currency of 12500 ten-thousandths compares as 1.25. A kind not listed counts as 0.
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
    // A copy is sorted, so Headings can be called again, in either direction, and Add can still
    // follow.
    std::vector<Variant> sorted = mValues;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Variant& a, const Variant& b) {
        const Text* x = std::get_if<Text>(&a.Value());
        const Text* y = std::get_if<Text>(&b.Value());
        if (x && y) {
            // Base letters decide first, which puts "étage" between "est" and "eva" rather than
            // after every unaccented word. Only when they are equal, as for "cote" and "coté",
            // does the full comparison break the tie.
            const int primary = PrimaryKey(*x).compare(PrimaryKey(*y));
            return primary != 0 ? primary < 0 : CompareNoCase(*x, *y) < 0;
        }
        // Here exactly one side is text; the answer is true when that is b, which puts the number
        // first.
        if (x || y) return y != nullptr;  // a column holds one kind; numbers before texts otherwise
        return NumberOf(a) < NumberOf(b);
    });
    if (descending) std::reverse(sorted.begin(), sorted.end());
    std::vector<Text> out;
    // Null is held outside the sorted values, so its column is placed by hand: first when
    // ascending, last when descending.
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
    // Only a plain column can be looked up: T.F or F. An expression, a star or a longer reference
    // leaves input null and ends in the first doubt below.
    if (IsSingleReference(pivot.Expression, ref) && !ref.Star && !ref.Parts.empty()) {
        if (ref.Parts.size() == 2) {
            input = shaper.FindInput(ref.Parts[0]);
            column = ref.Parts[1];
        } else if (ref.Parts.size() == 1) {
            column = ref.Parts[0];
            // An unqualified column belongs to the first input known to hold it; inputs with
            // unknown fields are passed over.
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
    // The data's order is descending only if an ORDER BY row sorts by the pivot expression itself
    // and carries D in Name1.
    for (const auto* o : orders)
        if (SameExpression(o->Expression, pivot.Expression) && SameName(o->Name1, u"D")) descending = true;
    std::optional<std::vector<Text>> headings;
    if (pivotOf) headings = pivotOf(input->Name, column, descending);
    // No list means the column could not be read. An empty list is an answer: it adds no columns,
    // and the doubt below reports 0 headings.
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

namespace {

namespace queryattr = jetformat::queryattr;
namespace queryflag = jetformat::queryflag;

// The rows in the order the engine keeps them: by attribute, then by their Order, a big-endian
// number (shorter means smaller when the longer has leading 0s).
void SortQueryRows(std::vector<QueryDefRow>& rows) {
    // The shorter Order is padded with leading zero bytes so that both compare as numbers: 05
    // against 01 00 becomes 00 05 against 01 00, that is 5 before 256. The bytes are compared
    // unsigned, since 0x80 and above would otherwise sort as negative where char is signed.
    std::stable_sort(rows.begin(), rows.end(), [](const QueryDefRow& a, const QueryDefRow& b) {
        if (a.Attribute != b.Attribute) return a.Attribute < b.Attribute;
        std::string x = a.Order, y = b.Order;
        if (x.size() < y.size()) x.insert(0, y.size() - x.size(), '\0');
        if (y.size() < x.size()) y.insert(0, x.size() - y.size(), '\0');
        return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](char p, char q) {
            return static_cast<unsigned char>(p) < static_cast<unsigned char>(q);
        });
    });
}

// The result points into rows and keeps their order, so rows must already be sorted and must
// neither change nor go away while the pointers are in use.
std::vector<const QueryDefRow*> RowsOf(const std::vector<QueryDefRow>& rows, int attribute) {
    std::vector<const QueryDefRow*> out;
    for (const auto& r : rows)
        if (r.Attribute == attribute) out.push_back(&r);
    return out;
}

// A union: the fields of its first part, the parameters of all of them.
QueryShape UnionShape(const std::vector<QueryDefRow>& rows, std::vector<Text> params, const InputFieldsFn& fieldsOf) {
    QueryShape shape;
    bool first = true;
    for (const auto* part : RowsOf(rows, queryattr::kInput)) {
        SelectText sel = ParseFirstSelect(part->Expression);
        Shaper partShaper(fieldsOf);
        partShaper.LooseTables = true;
        // The inputs of every part are loaded, not just the first part's, because each part's text
        // is scanned for parameters against its own FROM list.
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
        // What one part yields joins params before the next part is scanned, so a prompt such as
        // [Year] used in both counts as already declared the second time.
        for (auto& p : implicit) params.push_back(p);
    }
    shape.Parameters = std::move(params);
    return shape;
}

// The query's inputs (its FROM rows), derived tables with the fields of their SELECT.
void AddInputs(const std::vector<QueryDefRow>& rows, const InputFieldsFn& fieldsOf, Shaper& shaper, QueryShape& shape) {
    for (const auto* r : RowsOf(rows, queryattr::kInput)) {
        Input in;
        in.Name = r->Name1;
        // Without an alias the input answers to its own name.
        in.Alias = r->Name2.empty() ? r->Name1 : r->Name2;
        if (r->Name1.empty() && !r->Expression.empty()) {
            // A derived table: FROM (SELECT …) AS alias.
            in.Name = in.Alias;
            in.Fields = SelectFields(r->Expression, fieldsOf);
        } else if (fieldsOf) {
            in.Fields = fieldsOf(r->Name1);
        }
        // An input stays listed even with unknown fields, and this must come before the move
        // below, which empties its name.
        if (!in.Fields) NoteUnknown(shape, in.Name);
        shaper.Inputs.push_back(std::move(in));
    }
}

// A crosstab's column headings: the fixed list, the pivot's own In list, or what the data
// gives (PivotColumns).
void CrosstabColumns(const std::vector<QueryDefRow>& rows, const Text& columnHeadings, const Shaper& shaper,
                     const PivotHeadingsFn& pivotOf, std::vector<Column>& cols, QueryShape& shape) {
    std::vector<Text> headings;
    // A stored heading list takes precedence; the pivot is then not looked at, even if the list
    // yields no values.
    if (!columnHeadings.empty()) {
        const std::vector<SqlToken> toks = ScanJetSql(columnHeadings);
        headings = HeadingValues(toks, 0, toks.size());
    } else {
        // After this loop pivot is set only if a pivot row ended in an In list, whose values are
        // then in headings. Otherwise it is null again and the second loop turns to the data,
        // using the first pivot row.
        const QueryDefRow* pivot = nullptr;
        for (const auto* r : RowsOf(rows, queryattr::kColumn))
            if (r->Flag & queryflag::kPivot) {
                pivot = r;
                if (PivotInList(r->Expression, headings)) break;
                pivot = nullptr;
            }
        if (!pivot) {
            for (const auto* r : RowsOf(rows, queryattr::kColumn))
                if (r->Flag & queryflag::kPivot) {
                    // The headings are read from the whole column, so a second input, a WHERE or a
                    // HAVING may mean that some of them never appear in the result.
                    const bool criteria = shaper.Inputs.size() > 1 || !RowsOf(rows, queryattr::kWhere).empty() ||
                                          !RowsOf(rows, queryattr::kHaving).empty();
                    PivotColumns(*r, shaper, RowsOf(rows, queryattr::kOrderBy), criteria, pivotOf, cols, shape);
                    break;
                }
        }
    }
    for (auto& h : headings) cols.push_back({std::move(h), {}, false});
}

// The result fields of a query that has them (select, make-table, crosstab).
std::vector<Text> ResultFields(QueryType type, const std::vector<QueryDefRow>& rows, const Text& columnHeadings,
                               Shaper& shaper, const PivotHeadingsFn& pivotOf, QueryShape& shape) {
    bool allFields = false;
    for (const auto* r : RowsOf(rows, queryattr::kFlags))
        if (r->Flag & queryflag::kAllFields) allFields = true;
    std::vector<Column> cols;
    // The expanded fields come before the listed output columns, so a query with the flag and one
    // extra expression shows that expression last.
    if (allFields && type != QueryType::Crosstab) shaper.Expand({}, cols);
    for (const auto* r : RowsOf(rows, queryattr::kColumn)) {
        // In a crosstab only row headings become columns of their own; the value and pivot columns
        // show through the column headings added after the loop.
        if (type == QueryType::Crosstab && !(r->Flag & queryflag::kRowHeading)) continue;
        shaper.AddColumn(r->Expression, r->Name1, cols);
    }
    if (type == QueryType::Crosstab) CrosstabColumns(rows, columnHeadings, shaper, pivotOf, cols, shape);
    // Names are settled only once all columns are gathered, since whether F must become T.F
    // depends on the other columns.
    return shaper.Names(cols);
}

}  // namespace

QueryShape BuildQueryShape(QueryType type, std::vector<QueryDefRow> rows, const Text& columnHeadings,
                           const InputFieldsFn& fieldsOf, const PivotHeadingsFn& pivotOf) {
    // Sorting comes before any RowsOf call: the lists it returns point into rows and take over
    // their order. The parameter is a copy, so the caller's rows keep theirs.
    SortQueryRows(rows);
    std::vector<Text> declared;
    for (const auto* r : RowsOf(rows, queryattr::kParameter))
        if (!r->Name1.empty()) declared.push_back(r->Name1);
    if (type == QueryType::Union) return UnionShape(rows, declared, fieldsOf);

    QueryShape shape;
    Shaper shaper(fieldsOf);
    AddInputs(rows, fieldsOf, shaper, shape);
    // Output aliases are passed to the scan so that a name like Total in ORDER BY is known as a
    // column of this query and not taken for a parameter.
    std::vector<Text> aliases;
    for (const auto* r : RowsOf(rows, queryattr::kColumn))
        if (!r->Name1.empty()) aliases.push_back(r->Name1);
    // The other types skip the fields but still reach the scan below, so an update or delete query
    // reports its parameters.
    const bool hasFields = type == QueryType::Select || type == QueryType::MakeTable || type == QueryType::Crosstab;
    if (hasFields) shape.Fields = ResultFields(type, rows, columnHeadings, shaper, pivotOf, shape);

    std::vector<Text> implicit;
    for (int attribute : {queryattr::kColumn, queryattr::kJoin, queryattr::kWhere, queryattr::kGroupBy,
                          queryattr::kHaving, queryattr::kOrderBy})
        for (const auto* r : RowsOf(rows, attribute)) shaper.ScanParameters(r->Expression, declared, aliases, implicit);
    // Declared parameters come first in their stored order, then the undeclared ones in the order
    // the scan met them.
    shape.Parameters = declared;
    for (auto& p : implicit) shape.Parameters.push_back(std::move(p));
    return shape;
}

}  // namespace morvane
