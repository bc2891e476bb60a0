// Query fields and parameters rebuilt from MSysQueries rows, on small hand-made row sets: one
// table of cases, each with the fields and the parameters DAO gives for it.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "jet/engine/JetQueryShape.h"
#include "text/Text.h"

namespace morvane {
namespace {

// Builds small sets of query rows by hand, passes them to BuildQueryShape and compares the fields,
// parameters, doubts and unknown inputs that come back. Row and RowOrdered make the rows, and
// CatalogFields stands in for the database by answering which fields a table or saved query has.
// Most cases sit in kCases and run through one loop; separate tests cover the order bytes, inputs
// of unknown fields, a crosstab whose headings come from data, the naming and sorting of pivot
// values, and a missing resolver. The tests share only constant data, so they can run in any
// order.
QueryDefRow Row(int attribute, int order, const char16_t* expression = u"", const char16_t* name1 = u"",
                const char16_t* name2 = u"", int flag = 0) {
    QueryDefRow r;
    r.Attribute = attribute;
    r.Flag = flag;
    r.Expression = expression;
    r.Name1 = name1;
    r.Name2 = name2;
    // Order is four bytes with the number in the last, so order 2 gives 00 00 00 02. The explicit
    // length 3 is needed: without it the string would end at the first zero byte and come out
    // empty. Only the low byte of the number is kept, so 256 would turn into 0; larger or shorter
    // order values are made with RowOrdered.
    r.Order = std::string("\0\0\0", 3) + static_cast<char>(order);
    return r;
}

// The tables and saved queries every case can name, looked up without letter case.
std::optional<std::vector<Text>> CatalogFields(const Text& name) {
    // Keys must be in folded form, because the lookup folds the name it is given; a key added with
    // a capital letter would not be found. The Latin names are simply written in lower case, the
    // others go through CaseFold. The field names keep their own letter case on purpose: Id and
    // Name in customers against ID and NAME in orders are what the letter-case cases depend on.
    static const std::map<Text, std::vector<Text>> known = {
        {u"table1", {u"col1", u"col2", u"col3"}},    {u"table2", {u"col1", u"col2", u"col3"}},
        {u"customers", {u"Id", u"Name", u"City"}},   {u"orders", {u"ID", u"CustomerId", u"NAME", u"OrderDate"}},
        {u"qryinner", {u"Total", u"Name"}},          {CaseFold(u"Λέξεις"), {u"ΛΌΓΟΣ"}},
        {CaseFold(u"Wörter"), {u"λόγος", u"Ärger"}},
    };
    auto it = known.find(CaseFold(name));
    // No value means that the fields are not known, which differs from an empty list. LinkedTable
    // and Linked take this path, and there an unresolved name must not be reported as a parameter.
    if (it == known.end()) return std::nullopt;
    return it->second;
}

using Names = std::vector<Text>;

// One query with its expected result. Both expected lists are compared element by element, so
// their order and letter case count, not just their contents.
struct ShapeCase {
    // Printed with a failed comparison, as the loop gives no other hint of which case it was in.
    const char* What;
    QueryType Type;
    // In storage order, which need not be the order of their Order bytes.
    std::vector<QueryDefRow> Rows;
    // The query's ColumnHeadings property as quoted or plain items between commas; empty when the
    // query has none.
    Text ColumnHeadings;
    Names Fields;
    Names Parameters;
};

// In these rows attribute 5 names an input (Name1 the table, Name2 its alias, or Expression a
// SELECT), 6 an output item with its alias in Name1, 2 a declared parameter, 8 the criteria and 11
// the sorting. In a crosstab's attribute 6 rows, flag 0x02 marks a row heading and 0x01 the pivot;
// the value has neither. An example of qualifying: Table1.* with Table2.col2 and Table2.col3 AS
// Third gives col1, Table1.col2, col3, Table2.col2, Third. Only col2 occurs twice, since the alias
// takes the second col3 out of the clash.
const ShapeCase kCases[] = {
    {"alias, plain and bracketed references, other expressions numbered in order",
     QueryType::Select,
     {Row(1, 1, u"", u"", u"", 1), Row(5, 1, u"", u"Customers"), Row(6, 1, u"Customers.Id", u"CustomerNo"),
      Row(6, 2, u"[Customers].[Name]"), Row(6, 3, u"City"), Row(6, 4, u"[Id]*2"), Row(6, 5, u"Len([Name])")},
     {},
     {u"CustomerNo", u"Name", u"City", u"Expr1000", u"Expr1001"},
     {}},
    {"rows follow their Order column, not their storage",
     QueryType::Select,
     {Row(6, 2, u"Customers.City"), Row(5, 1, u"", u"Customers"), Row(6, 1, u"Customers.Name")},
     {},
     {u"Name", u"City"},
     {}},
    {"shared names are qualified and stars expand",
     QueryType::Select,
     {Row(5, 1, u"", u"Table1"), Row(5, 2, u"", u"Table2"), Row(6, 1, u"Table1.*"), Row(6, 2, u"Table2.col2"),
      Row(6, 3, u"[Table2].[col3]", u"Third")},
     {},
     {u"col1", u"Table1.col2", u"col3", u"Table2.col2", u"Third"},
     {}},
    {"names equal without letter case are qualified like equal ones",
     QueryType::Select,
     {Row(5, 1, u"", u"Customers"), Row(5, 2, u"", u"Orders"), Row(6, 1, u"Customers.*"), Row(6, 2, u"Orders.*")},
     {},
     {u"Customers.Id", u"Customers.Name", u"City", u"Orders.ID", u"CustomerId", u"Orders.NAME", u"OrderDate"},
     {}},
    {"an unqualified reference takes the input that holds it, in another letter case",
     QueryType::Select,
     {Row(5, 1, u"", u"Table1"), Row(5, 2, u"", u"Orders", u"O"), Row(6, 1, u"[COL2]"), Row(6, 2, u"name"),
      Row(6, 3, u"O.Name")},
     {},
     {u"COL2", u"O.name", u"O.Name"},
     {}},
    {"case folding, not lower-casing: final sigma and capital sigma are one letter",
     QueryType::Select,
     {Row(5, 1, u"", u"Λέξεις"), Row(5, 2, u"", u"Wörter"), Row(6, 1, u"Λέξεις.ΛΌΓΟΣ"), Row(6, 2, u"Wörter.*")},
     {},
     {u"Λέξεις.ΛΌΓΟΣ", u"Wörter.λόγος", u"Ärger"},
     {}},
    {"the all-fields flag expands every input through its alias",
     QueryType::Select,
     {Row(3, 1, u"", u"", u"", 0x01), Row(5, 1, u"", u"Table1", u"A"), Row(5, 2, u"", u"Customers")},
     {},
     {u"col1", u"col2", u"col3", u"Id", u"Name", u"City"},
     {}},
    {"a saved query input gives its own fields",
     QueryType::Select,
     {Row(5, 1, u"", u"qryInner", u"Q"), Row(6, 1, u"Q.*")},
     {},
     {u"Total", u"Name"},
     {}},
    {"update query: no fields",
     QueryType::Update,
     {Row(5, 1, u"", u"Table1"), Row(6, 1, u"Table1.col1", u"", u"col2")},
     {},
     {},
     {}},
    {"delete query: no fields",
     QueryType::Delete,
     {Row(5, 1, u"", u"Table1"), Row(6, 1, u"Table1.col1", u"", u"col2")},
     {},
     {},
     {}},
    {"append query: no fields",
     QueryType::Append,
     {Row(5, 1, u"", u"Table1"), Row(6, 1, u"Table1.col1", u"", u"col2")},
     {},
     {},
     {}},
    {"data-definition query: no fields",
     QueryType::DataDefinition,
     {Row(5, 1, u"", u"Table1"), Row(6, 1, u"Table1.col1", u"", u"col2")},
     {},
     {},
     {}},
    {"pass-through query: no fields",
     QueryType::PassThrough,
     {Row(5, 1, u"", u"Table1"), Row(6, 1, u"Table1.col1", u"", u"col2")},
     {},
     {},
     {}},
    {"parameters: declared first, then implicit ones in order of first use",
     QueryType::Select,
     {Row(5, 1, u"", u"Customers"), Row(5, 2, u"", u"Table2", u"Table2_1"), Row(2, 1, u"", u"Min Id", u"", 4),
      Row(6, 1, u"Customers.Name"), Row(6, 2, u"[Enter Factor]*Customers.Id", u"Scaled"),
      Row(8, 1,
          u"Customers.Id >= [Min Id] And [Customers].City = [Forms]![frmX]![txtCity] And Table2_1.col1 = "
          u"[enter factor] And Nz([Bonus], 0) > 0 And Scaled > 1 And \"[no]\" <> Table2_1.[col2]"),
      Row(11, 1, u"[Sort By]")},
     {},
     {u"Name", u"Scaled"},
     {u"Min Id", u"Enter Factor", u"[Forms]![frmX]![txtCity]", u"Bonus", u"Sort By"}},
    {"a declared name in brackets matches its use without",
     QueryType::Select,
     {Row(5, 1, u"", u"Customers"), Row(2, 1, u"", u"[Forms]![frmX]![txtY]"),
      Row(8, 1, u"Customers.City = Forms!frmX!txtY")},
     {},
     {},
     {u"[Forms]![frmX]![txtY]"}},
    {"a qualified name of no input, or of no field of its input, is a parameter",
     QueryType::Update,
     {Row(5, 1, u"", u"Table1"), Row(6, 1, u"[Table2].[col3]", u"", u"Table1.col2"), Row(8, 1, u"Table1.colX Is Null")},
     {},
     {},
     {u"[Table2].[col3]", u"Table1.colX"}},
    {"inputs of unknown fields invent no parameters",
     QueryType::Select,
     {Row(5, 1, u"", u"LinkedTable"), Row(6, 1, u"Anything"), Row(8, 1, u"Other > 1")},
     {},
     {u"Anything"},
     {}},
    {"union: the fields of the first SELECT, the parameters of every part",
     QueryType::Union,
     {Row(5, 1,
          u"SELECT DISTINCT TOP 5 c.Name AS Who, c.City FROM Customers AS c WHERE c.Id > [Lowest]\r\n"
          u"UNION SELECT Table1.col1, Table1.col2 FROM Table1"),
      Row(5, 2, u"SELECT Table2.col1, Table2.col2 FROM Table2 WHERE Table2.col3 = [Lowest] Or [Other]")},
     {},
     {u"Who", u"City"},
     {u"Lowest", u"Other"}},
    {"union whose first part is TABLE x",
     QueryType::Union,
     {Row(5, 1, u"TABLE Customers"), Row(5, 2, u"SELECT * FROM Table1")},
     {},
     {u"Id", u"Name", u"City"},
     {}},
    {"a derived table input has the fields of its SELECT",
     QueryType::Select,
     {Row(2, 1, u"", u"__ID"), Row(3, 1, u"", u"", u"", 0x09),
      Row(5, 1, u"SELECT [Customers].Id, Customers.[Name] AS Who FROM Customers", u"", u"Sub"),
      Row(8, 1, u"([__ID] = [Id]) And Sub.Who <> [Nobody]")},
     {},
     {u"Id", u"Who"},
     {u"__ID", u"Nobody"}},
    {"crosstab: row headings, then the fixed headings of ColumnHeadings",
     QueryType::Crosstab,
     {Row(5, 1, u"", u"Customers"), Row(6, 1, u"Count(Customers.Id)", u"CountOfId"),
      Row(6, 2, u"Customers.City", u"", u"", 0x02), Row(6, 3, u"Customers.Name", u"", u"", 0x01)},
     u"\"North\",\"South\"",
     {u"City", u"North", u"South"},
     {}},
    {"crosstab as the real files store it: value, three row headings, pivot without headings",
     QueryType::Crosstab,
     {Row(1, 1, u"", u"", u"", 6), Row(5, 1, u"", u"Table1"), Row(5, 2, u"", u"Table2"),
      Row(5, 3, u"", u"Table2", u"Table2_1"), Row(6, 1, u"Count([Table2].[col2])", u"CountOfcol2"),
      Row(6, 2, u"Table2_1.col1", u"", u"", 0x02), Row(6, 3, u"[Table2].[col3]", u"", u"", 0x02),
      Row(6, 4, u"Avg(Table2_1.col2)", u"AvgOfcol2", u"", 0x02), Row(6, 5, u"[Table1].[col1]", u"", u"", 0x01),
      Row(7, 1, u"[Table1].[col1]=[Table2].[col1]", u"Table1", u"Table2", 1),
      Row(8, 1, u"((([Table1].[col1])>\"10\") And ((Table2_1.col1) Is Not Null))"),
      Row(9, 1, u"Table2_1.col1", u"", u"", 2), Row(9, 2, u"[Table1].[col1]", u"", u"", 1)},
     {},
     {u"col1", u"col3", u"AvgOfcol2"},
     {}},
    {"crosstab: fixed headings in an In list of the pivot expression",
     QueryType::Crosstab,
     {Row(5, 1, u"", u"Orders"), Row(6, 1, u"Count(Orders.ID)", u"CountOfID"),
      Row(6, 2, u"Orders.CustomerId", u"", u"", 0x02),
      Row(6, 3, u"\"Qtr \" & DatePart(\"q\",[OrderDate],1,0) In (\"Qtr 1\",\"Qtr 2\",\"Qtr 3\",\"Qtr 4\")", u"", u"",
          0x01)},
     {},
     {u"CustomerId", u"Qtr 1", u"Qtr 2", u"Qtr 3", u"Qtr 4"},
     {}},
    {"crosstab: In list of numbers, signed numbers and quoted quotes",
     QueryType::Crosstab,
     {Row(5, 1, u"", u"Table1"), Row(6, 1, u"Table1.col1", u"", u"", 0x02), Row(6, 2, u"Sum(Table1.col3)", u"Total"),
      Row(6, 3, u"Table1.col2 in (1, -2, 3.5, 'it''s', \"say \"\"hi\"\"\")", u"", u"", 0x01)},
     {},
     {u"col1", u"1", u"-2", u"3.5", u"it's", u"say \"hi\""},
     {}},
    {"crosstab: the ColumnHeadings property wins over an In list",
     QueryType::Crosstab,
     {Row(5, 1, u"", u"Table1"), Row(6, 1, u"Table1.col1", u"", u"", 0x02),
      Row(6, 2, u"Table1.col2 In (\"a\",\"b\")", u"", u"", 0x01)},
     u"\"x\",-1",
     {u"col1", u"x", u"-1"},
     {}},
    {"crosstab: an In that is not the whole tail of the pivot gives no headings",
     QueryType::Crosstab,
     {Row(5, 1, u"", u"Table1"), Row(6, 1, u"Table1.col1", u"", u"", 0x02),
      Row(6, 2, u"IIf(Table1.col2 In (\"a\",\"b\"),\"ab\",\"other\")", u"", u"", 0x01),
      Row(6, 3, u"Table1.col3 In (\"c\") & \"!\"", u"Extra", u"", 0x01)},
     {},
     {u"col1"},
     {}},
    {"no rows: no fields, no parameters", QueryType::Select, {}, {}, {}, {}},
    {"TOP n before a first item without alias: n is no field",
     QueryType::Union,
     {Row(5, 1, u"SELECT TOP 25 PERCENT Name, [City] FROM Customers"), Row(5, 2, u"SELECT TOP 3 col1 FROM Table2")},
     {},
     {u"Name", u"City"},
     {}},
    {"a derived table of SELECT TOP n with a bare first item",
     QueryType::Select,
     {Row(5, 1, u"SELECT TOP 10 Id, Name FROM Customers", u"", u"Best"), Row(6, 1, u"Best.*")},
     {},
     {u"Id", u"Name"},
     {}},
    {"a crosstab's all-fields flag adds no field",
     QueryType::Crosstab,
     {Row(3, 1, u"", u"", u"", 0x01), Row(5, 1, u"", u"Table1"), Row(6, 1, u"Table1.col1", u"", u"", 0x02),
      Row(6, 2, u"Sum(Table1.col3)", u"Total"), Row(6, 3, u"Table1.col2 In (\"a\")", u"", u"", 0x01)},
     {},
     {u"col1", u"a"},
     {}},
};

// Makes a row whose Order has any length, which Row cannot do. The order is a std::string so that
// it can hold zero bytes; callers must pass the length with the literal, or "\x00\x03" would
// arrive empty.
QueryDefRow RowOrdered(int attribute, std::string order, const char16_t* expression, const char16_t* name2 = u"") {
    QueryDefRow r = Row(attribute, 0, expression, u"", name2);
    r.Order = std::move(order);
    return r;
}

// The rows are stored as 256, 2, 4, 3, so neither storage order nor a plain byte comparison, which
// would put 00 03 and 01 00 before 02, gives the expected list.
TEST(JetQueryShape, OrderValuesOfDifferentLengthsCompareAsNumbers) {
    // 2 (one byte) comes before 256 (two bytes, 01 00), and 00 03 before 04: shorter values
    // count as if padded with leading zeros, neither as plain bytes nor padded at their end.
    const std::vector<QueryDefRow> rows = {
        Row(5, 1, u"", u"Table1"),
        RowOrdered(6, std::string("\x01\x00", 2), u"Table1.col1"),
        RowOrdered(6, std::string("\x02", 1), u"Table1.col2"),
        RowOrdered(6, std::string("\x04", 1), u"[Table1].[col3]"),
        RowOrdered(6, std::string("\x00\x03", 2), u"Len(Table1.col1)"),
    };
    const QueryShape shape = BuildQueryShape(QueryType::Select, rows, {}, CatalogFields);
    // Read as numbers the orders are 2, 3, 4 and 256, hence col2, the Len expression, col3, col1.
    // The expression has no alias and so takes the first generated name, Expr1000.
    EXPECT_EQ(shape.Fields, (Names{u"col2", u"Expr1000", u"col3", u"col1"}));
}

// Linked and linked are one table under two spellings and a second alias, while Table1 between
// them is known. This checks that an unknown input neither repeats nor stops the star from
// expanding the others.
TEST(JetQueryShape, InputsOfUnknownFieldsAreListedOnce) {
    const QueryShape shape = BuildQueryShape(
        QueryType::Select,
        {Row(5, 1, u"", u"Linked"), Row(5, 2, u"", u"Table1"), Row(5, 3, u"", u"linked", u"L2"), Row(6, 1, u"*")}, {},
        CatalogFields);
    // The first spelling is the one kept, and the alias L2 does not make a second entry.
    EXPECT_EQ(shape.UnknownInputs, (Names{u"Linked"}));
    // The star yields just Table1's fields; the two unknown inputs add nothing to it.
    EXPECT_EQ(shape.Fields, (Names{u"col1", u"col2", u"col3"}));
}

// A crosstab without fixed headings: its pivot's values, read through the resolver.
struct PivotCall {
    // Table is checked against the real name, not the alias: a pivot on [C].[City] with Customers
    // AS C must ask for Customers.
    Text Table, Column;
    bool Descending = false;
};

// When neither the property nor an In list fixes the headings, BuildQueryShape asks the pivot
// resolver for the column's values and adds one doubt, as such columns depend on the data. The
// cases cover a column that can be read, one sorted downwards, an expression and a column of a
// saved query.
TEST(JetQueryShape, CrosstabWithoutFixedHeadingsTakesThePivotColumnsValues) {
    // Filled by the lambda through its reference capture, so it must outlive pivotOf and be
    // cleared before each query, or calls of an earlier case would be counted.
    std::vector<PivotCall> calls;
    const PivotHeadingsFn pivotOf = [&](const Text& table, const Text& column,
                                        bool descending) -> std::optional<std::vector<Text>> {
        // Recorded before the refusal below, so that the saved query case still counts one call
        // although it gets no values.
        calls.push_back({table, column, descending});
        if (CaseFold(table) == u"qryinner") return std::nullopt;  // a query's values are not read
        // The resolver does the sorting itself: the two lists differ in order so that the expected
        // fields show whether the descending wish reached it.
        return descending ? Names{u"South", u"North"} : Names{u"North", u"South"};
    };
    struct Case {
        const char* What;
        std::vector<QueryDefRow> Rows;
        Names Fields;
        // Null means that the resolver must not be called at all, as for a pivot that is an
        // expression and names no single column.
        const char16_t* Table;  // asked for, or none
        // Compared only when Table is set. It is true where an attribute 11 row sorts the pivot's
        // column with the mark D.
        bool Descending;
        // Searched for inside the message, so the surrounding wording may change. The (2) in the
        // first case is the number of values pivotOf returned.
        const char16_t* Doubt;  // a piece of the one doubt
    };
    const Case cases[] = {
        {"a qualified column of an aliased table",
         {Row(5, 1, u"", u"Customers", u"C"), Row(6, 1, u"C.Name", u"", u"", 0x02), Row(6, 2, u"Count(C.Id)", u"N"),
          Row(6, 3, u"[C].[City]", u"", u"", 0x01)},
         {u"Name", u"North", u"South"},
         u"Customers",
         false,
         u"the values of Customers.City in the data now (2), and change with the data (PIVOT"},
        {"a bare column; descending where the ORDER BY sorts the pivot so; criteria said",
         {Row(5, 1, u"", u"Customers"), Row(6, 1, u"Name", u"", u"", 0x02), Row(6, 2, u"Count(Id)", u"N"),
          Row(6, 3, u"City", u"", u"", 0x01), Row(8, 1, u"Id > 3"), Row(11, 1, u"[City]", u"D")},
         {u"Name", u"South", u"North"},
         u"Customers",
         true,
         u"its criteria or joins may leave some of them out"},
        {"an expression: no columns",
         {Row(5, 1, u"", u"Customers"), Row(6, 1, u"Name", u"", u"", 0x02), Row(6, 2, u"Count(Id)", u"N"),
          Row(6, 3, u"Left([City],1)", u"", u"", 0x01)},
         {u"Name"},
         nullptr,
         false,
         u"the values of the expression Left([City],1) in the data, which are not known here; they are left out"},
        {"a column of a saved query: no columns",
         {Row(5, 1, u"", u"qryInner", u"Q"), Row(6, 1, u"Q.Name", u"", u"", 0x02), Row(6, 2, u"Sum(Q.Total)", u"S"),
          Row(6, 3, u"Q.Total", u"", u"", 0x01)},
         {u"Name"},
         u"qryInner",
         false,
         u"the values of qryInner.Total in the data, which cannot be read here; they are left out"},
    };
    for (const Case& c : cases) {
        calls.clear();
        const QueryShape shape = BuildQueryShape(QueryType::Crosstab, c.Rows, {}, CatalogFields, pivotOf);
        EXPECT_EQ(shape.Fields, c.Fields) << c.What;
        // Must stop the test on a mismatch, because the next line reads Doubts[0].
        ASSERT_EQ(shape.Doubts.size(), 1u) << c.What;
        EXPECT_NE(shape.Doubts[0].find(c.Doubt), Text::npos) << c.What << ": " << TextToUtf8(shape.Doubts[0]);
        if (c.Table) {
            // Exactly one call: the values are fetched once per query, and calls[0] below needs an
            // entry to exist.
            ASSERT_EQ(calls.size(), 1u) << c.What;
            EXPECT_EQ(calls[0].Table, c.Table) << c.What;
            EXPECT_EQ(calls[0].Descending, c.Descending) << c.What;
        } else {
            EXPECT_TRUE(calls.empty()) << c.What;
        }
    }
    // Fixed headings ask for no data and doubt nothing.
    calls.clear();
    // The same resolver is passed, so an empty call list proves that the property alone supplied
    // East.
    const QueryShape fixed = BuildQueryShape(
        QueryType::Crosstab,
        {Row(5, 1, u"", u"Customers"), Row(6, 1, u"Name", u"", u"", 0x02), Row(6, 2, u"City", u"", u"", 0x01)},
        u"\"East\"", CatalogFields, pivotOf);
    EXPECT_EQ(fixed.Fields, (Names{u"Name", u"East"}));
    EXPECT_TRUE(fixed.Doubts.empty());
    EXPECT_TRUE(calls.empty());
}

// PivotValues gathers raw values through Add and turns them into column names in Headings. Each
// case gives its values unsorted and with repeats, and lists the ascending result; the descending
// one is derived from it.
TEST(JetQueryShape, PivotValuesAreNamedAndOrderedAsTheEngineMakesItsColumns) {
    struct Case {
        const char* What;
        std::vector<Variant> Values;
        Names Ascending;
    };
    // Sorting follows the value, not the name: as text 10 and 100 would stand before 9. Of north
    // and NORTH the first seen gives the name. CurrencyValue holds ten-thousandths, so 123400 is
    // 12.34 and sorts between 2.5 and 1E+20. DateValue counts days from 30 December 1899, so 2.0
    // is 1/1/1900 and the .5 of 45000.5 is noon.
    const Case cases[] = {
        {"text without letter case, equal ones once as first seen, Null first as <>, no zero-length column",
         {Variant(u"north"), Variant(u"East"), Variant(), Variant(u"NORTH"), Variant(u""), Variant(u"éclair"),
          Variant(u"South")},
         {u"<>", u"East", u"éclair", u"north", u"South"}},
        {"numbers by value, not by their text",
         {Variant(10), Variant(9), Variant(-2), Variant(100), Variant(9)},
         {u"-2", u"9", u"10", u"100"}},
        {"floating numbers and amounts as CStr names them",
         {Variant(2.5), Variant(0.125), Variant(CurrencyValue{123400}), Variant(1e20)},
         {u"0.125", u"2.5", u"12.34", u"1E+20"}},
        {"dates by time",
         {Variant(DateValue{45000.5}), Variant(DateValue{2.0})},
         {u"1/1/1900", u"3/15/2023 12:00:00 PM"}},
        {"Yes/No as -1 and 0, Yes first", {Variant(false), Variant(true), Variant(false)}, {u"-1", u"0"}},
        {"no values: no columns", {}, {}},
    };
    for (const Case& c : cases) {
        PivotValues values;
        for (const Variant& v : c.Values) values.Add(v);
        // Both directions are read from one object, so the ascending call must leave the gathered
        // values intact for the descending one.
        EXPECT_EQ(values.Headings(false), c.Ascending) << c.What;
        Names descending = c.Ascending;
        // The empty check comes first because front() on the list of the case without values would
        // be undefined.
        const bool null = !descending.empty() && descending.front() == u"<>";
        if (null) descending.erase(descending.begin());
        std::reverse(descending.begin(), descending.end());
        // Null leads the ascending list and closes the descending one: <>, East, éclair, north,
        // South becomes South, north, éclair, East, <>.
        if (null) descending.push_back(u"<>");
        EXPECT_EQ(values.Headings(true), descending) << c.What;
    }
}

TEST(JetQueryShape, FieldsAndParametersAsDaoNamesThem) {
    for (const ShapeCase& c : kCases) {
        // No pivot resolver is passed here, so a crosstab in kCases without fixed headings is
        // expected to give its row headings only, as with col1, col3, AvgOfcol2.
        const QueryShape shape = BuildQueryShape(c.Type, c.Rows, c.ColumnHeadings, CatalogFields);
        EXPECT_EQ(shape.Fields, c.Fields) << c.What;
        EXPECT_EQ(shape.Parameters, c.Parameters) << c.What;
    }
}

// An empty function in place of the resolver must act like one that knows no input, not be called.
TEST(JetQueryShape, WithoutAResolverInputsAreUnknown) {
    const QueryShape shape = BuildQueryShape(
        QueryType::Select, {Row(5, 1, u"", u"Table1"), Row(6, 1, u"Table1.*"), Row(6, 2, u"col9"), Row(8, 1, u"x > 1")},
        {}, InputFieldsFn{});
    // Table1.* cannot be expanded and gives nothing, while col9 is named in the query itself and
    // stays.
    EXPECT_EQ(shape.Fields, (Names{u"col9"}));
    // x could be a field of Table1, whose fields are unknown, so it must not be claimed as a
    // parameter.
    EXPECT_TRUE(shape.Parameters.empty());
}

}  // namespace
}  // namespace morvane
