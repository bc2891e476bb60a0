#pragma once
// The result fields and parameters of a saved query, rebuilt from its MSysQueries rows the
// way DAO's QueryDef.Fields and QueryDef.Parameters name them.
//
// Rows by attribute: 1 query type, 2 declared parameters (Name1), 3 flags (0x01 all fields),
// 5 inputs (Name1 table or query, Name2 alias; a union's parts carry their SELECT text in
// Expression), 6 output columns (Expression, Name1 alias; crosstab Flag 0x01 pivot, 0x02 row
// heading), 7 joins, 8 WHERE, 9 GROUP BY, 10 HAVING, 11 ORDER BY. Rows of one attribute are
// taken in the order of their Order column.
//
// Fields: an output column's alias; without alias a column reference T.F, [T].[F] or F gives
// F, and where two result columns share a name (compared without letter case, by simple case
// folding, as DAO compares field names) each column reference is named T.F; T.*, * and
// the all-fields flag expand to the fields of the input (a saved query's own fields, through
// the resolver, which guards cycles); other expressions are Expr1000, Expr1001, … in order.
// Update, delete, append, data-definition and pass-through queries have no result fields.
//
// Approximations, where the stored rows do not say everything DAO knows:
// - Union: the fields are those of the first SELECT of the first part, parsed from its text
//   (select list up to FROM/WHERE/UNION at bracket depth 0); a part that is TABLE x or a bare
//   name takes that object's fields. Names in the union's texts count as fields when their
//   table part names an input of the text (FROM list) or any table or query of the database.
// - A derived table (an input row with a SELECT text in Expression and no Name1) has the
//   fields of that SELECT, parsed as for a union part.
// - Crosstab: the row headings (Flag 0x02) in order, then the fixed column headings: those of
//   the stored ColumnHeadings property when the query has one, else those of an In list that
//   ends the pivot column's expression (`"Qtr " & DatePart("q",[OrderDate]) In ("Qtr 1",…)`,
//   as older files store them). Only strings and numbers count as headings. Without fixed
//   headings the columns are the distinct values of the data: where the pivot is a plain column
//   of a table, those the pivot resolver reads (PivotValues names and orders them; descending
//   when the ORDER BY sorts the pivot so), with a doubt that they depend on the data (and that
//   criteria or joins may leave some out); where it is an expression or a query's column, none,
//   with a doubt that they are left out. The all-fields flag adds nothing to a crosstab.
// - Implicit parameters are looked for in the output columns, then the joins, WHERE, GROUP BY,
//   HAVING and ORDER BY, in that order, which is the order of the SQL text except for
//   crosstabs (whose value column comes first in the text) and update targets (not scanned).
// - When the fields of some input cannot be known (a linked table, a missing object, a cycle),
//   an unqualified name that no known input holds is taken for a field, not a parameter, and
//   the input is listed in UnknownInputs.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "generator/SchemaSource.h"
#include "generator/Variant.h"
#include "text/Text.h"

namespace morvane {

struct QueryDefRow {
    std::int32_t Attribute = 0;
    std::int32_t Flag = 0;
    Text Expression;
    Text Name1;
    Text Name2;
    std::string Order;  // raw bytes; compared as an unsigned big-endian number
};

struct QueryShape {
    std::vector<Text> Fields;
    std::vector<Text> Parameters;
    // Where the result may differ from the engine's: the inputs whose fields are unknown (as the
    // query names them, each once), the inputs whose own fields are in doubt (filled by the
    // caller), and what else is in doubt (texts that follow the query's name).
    std::vector<Text> UnknownInputs;
    std::vector<Text> DoubtfulInputs;
    std::vector<Text> Doubts;
};

// The field names of a table or saved query by name (any letter case), or nothing when
// unknown.
using InputFieldsFn = std::function<std::optional<std::vector<Text>>(const Text& name)>;
// The column headings of a crosstab whose pivot is the column of that table (by name), or
// nothing when the input is no table or the column cannot be read.
using PivotHeadingsFn =
    std::function<std::optional<std::vector<Text>>(const Text& table, const Text& column, bool descending)>;

[[nodiscard]] QueryShape BuildQueryShape(QueryType type, std::vector<QueryDefRow> rows, const Text& columnHeadings,
                                         const InputFieldsFn& fieldsOf, const PivotHeadingsFn& pivotOf = {});

// The distinct values of a crosstab's pivot column as the engine names and orders its columns:
// Null first as "<>", then the values ascending (text without letter case, numbers by value,
// dates by time, Yes before No), or the other way round when descending. Values equal without
// letter case are one column, named as first seen. Numbers and dates are named as Basic's CStr
// names them, Yes/No as -1 and 0; a zero-length text makes no column.
class PivotValues {
public:
    void Add(const Variant& value);
    [[nodiscard]] std::vector<Text> Headings(bool descending) const;

private:
    bool mNull = false;
    std::vector<Variant> mValues;
    std::set<Text> mKeys;
};

}  // namespace morvane
