// Query fields and parameters rebuilt from MSysQueries rows, on small hand-made row sets.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <vector>

#include "jet/JetQueryShape.h"
#include "text/Text.h"

namespace morvane {
namespace {

// Builds one row as BuildQueryShape receives it. In these tests attribute 5 carries an input
// (table in name1 or SELECT text in expression, alias in name2), 6 an output column (alias in
// name1), 2 a declared parameter, 8 the criteria and 11 a sort expression.
QueryDefRow Row(int attribute, int order, const char16_t* expression = u"", const char16_t* name1 = u"",
                const char16_t* name2 = u"", int flag = 0) {
    QueryDefRow r;
    r.Attribute = attribute;
    r.Flag = flag;
    r.Expression = expression;
    r.Name1 = name1;
    r.Name2 = name2;
    // The explicit length 3 keeps the zero bytes, which a plain C string would drop. Order 2
    // becomes the bytes 00 00 00 02, so order must fit in one char.
    r.Order = std::string("\0\0\0", 3) + static_cast<char>(order);
    return r;
}

// Three tables and a saved query over one of them.
InputFieldsFn Catalog(std::map<Text, std::vector<Text>> extra = {}) {
    // The lambda holds its own copy of extra, because the returned function outlives the argument.
    return [extra](const Text& name) -> std::optional<std::vector<Text>> {
        std::map<Text, std::vector<Text>> known = {
            {u"table1", {u"col1", u"col2", u"col3"}},
            {u"table2", {u"col1", u"col2", u"col3"}},
            {u"customers", {u"Id", u"Name", u"City"}},
        };
        // Both the stored key and the looked-up name are folded, so "qryInner" is found in any
        // case. An extra entry replaces a built-in one of the same folded name.
        for (const auto& [k, v] : extra) known[CaseFold(k)] = v;
        auto it = known.find(CaseFold(name));
        // No value means the input is unknown, which differs from a known input with an empty
        // field list.
        if (it == known.end()) return std::nullopt;
        return it->second;
    };
}

using Names = std::vector<Text>;

TEST(JetQueryShape, OutputColumnNames) {
    // Alias, plain reference, bracketed reference, other expressions numbered in order.
    auto shape = BuildQueryShape(QueryType::Select,
                                 {Row(1, 1, u"", u"", u"", 1), Row(5, 1, u"", u"Customers"),
                                  Row(6, 1, u"Customers.Id", u"CustomerNo"), Row(6, 2, u"[Customers].[Name]"),
                                  Row(6, 3, u"City"), Row(6, 4, u"[Id]*2"), Row(6, 5, u"Len([Name])")},
                                 {}, Catalog());
    // Numbering starts at 1000 and counts only expressions without a name: [Id]*2 is the fourth
    // column but gets Expr1000.
    EXPECT_EQ(shape.Fields, (Names{u"CustomerNo", u"Name", u"City", u"Expr1000", u"Expr1001"}));
    // [Id] and [Name] inside the expressions resolve to fields of Customers, so neither counts as
    // a parameter.
    EXPECT_TRUE(shape.Parameters.empty());
}

TEST(JetQueryShape, RowsFollowTheirOrderColumnNotStorage) {
    auto shape = BuildQueryShape(QueryType::Select,
                                 {Row(6, 2, u"Customers.City"), Row(5, 1, u"", u"Customers"),
                                  Row(6, 1, u"Customers.Name")},
                                 {}, Catalog());
    EXPECT_EQ(shape.Fields, (Names{u"Name", u"City"}));
}

TEST(JetQueryShape, SharedNamesAreQualifiedAndStarsExpand) {
    auto shape = BuildQueryShape(QueryType::Select,
                                 {Row(5, 1, u"", u"Table1"), Row(5, 2, u"", u"Table2"), Row(6, 1, u"Table1.*"),
                                  Row(6, 2, u"Table2.col2"), Row(6, 3, u"[Table2].[col3]", u"Third")},
                                 {}, Catalog());
    // A name is qualified only when it occurs twice in the output, not merely in two inputs. Both
    // col2 columns clash and get their table; Table1's col3 stays bare because the other col3 is
    // renamed Third.
    EXPECT_EQ(shape.Fields, (Names{u"col1", u"Table1.col2", u"col3", u"Table2.col2", u"Third"}));
}

// There are no column rows here: flag 0x01 on the attribute 3 row alone brings in every field,
// input by input. Table1 is looked up by its own name although it has the alias A.
TEST(JetQueryShape, AllFieldsFlagExpandsEveryInputThroughAliases) {
    auto shape = BuildQueryShape(QueryType::Select,
                                 {Row(3, 1, u"", u"", u"", 0x01), Row(5, 1, u"", u"Table1", u"A"),
                                  Row(5, 2, u"", u"Customers")},
                                 {}, Catalog());
    EXPECT_EQ(shape.Fields, (Names{u"col1", u"col2", u"col3", u"Id", u"Name", u"City"}));
}

TEST(JetQueryShape, SavedQueryInputsGiveTheirOwnFields) {
    auto shape = BuildQueryShape(QueryType::Select, {Row(5, 1, u"", u"qryInner", u"Q"), Row(6, 1, u"Q.*")}, {},
                                 Catalog({{u"qryInner", {u"Total", u"Name"}}}));
    EXPECT_EQ(shape.Fields, (Names{u"Total", u"Name"}));
}

// The same rows hold an input and a column, so the empty result comes from the query type alone.
TEST(JetQueryShape, ActionQueriesHaveNoFields) {
    for (QueryType type : {QueryType::Update, QueryType::Delete, QueryType::Append, QueryType::DataDefinition,
                           QueryType::PassThrough}) {
        auto shape = BuildQueryShape(type, {Row(5, 1, u"", u"Table1"), Row(6, 1, u"Table1.col1", u"", u"col2")}, {},
                                     Catalog());
        EXPECT_TRUE(shape.Fields.empty()) << static_cast<int>(type);
    }
}

TEST(JetQueryShape, ParametersDeclaredThenImplicitInFirstUse) {
    auto shape = BuildQueryShape(
        QueryType::Select,
        {Row(5, 1, u"", u"Customers"), Row(5, 2, u"", u"Table2", u"Table2_1"), Row(2, 1, u"", u"Min Id", u"", 4),
         Row(6, 1, u"Customers.Name"), Row(6, 2, u"[Enter Factor]*Customers.Id", u"Scaled"),
         Row(8, 1,
             u"Customers.Id >= [Min Id] And [Customers].City = [Forms]![frmX]![txtCity] And Table2_1.col1 = "
             u"[enter factor] And Nz([Bonus], 0) > 0 And Scaled > 1 And \"[no]\" <> Table2_1.[col2]"),
         Row(11, 1, u"[Sort By]")},
        {}, Catalog());
    EXPECT_EQ(shape.Fields, (Names{u"Name", u"Scaled"}));
    // The declared name leads, although its row comes after the inputs. [enter factor] repeats
    // Enter Factor in another case, so the first spelling stays. Scaled is an output alias, "[no]"
    // lies inside a string literal and Table2_1 is an input's alias, so none of them is a
    // parameter.
    EXPECT_EQ(shape.Parameters,
              (Names{u"Min Id", u"Enter Factor", u"[Forms]![frmX]![txtCity]", u"Bonus", u"Sort By"}));
}

TEST(JetQueryShape, DeclaredNameWithBracketsMatchesWithout) {
    auto shape = BuildQueryShape(QueryType::Select,
                                 {Row(5, 1, u"", u"Customers"), Row(2, 1, u"", u"[Forms]![frmX]![txtY]"),
                                  Row(8, 1, u"Customers.City = Forms!frmX!txtY")},
                                 {}, Catalog());
    EXPECT_EQ(shape.Parameters, (Names{u"[Forms]![frmX]![txtY]"}));
}

// The catalog knows Table2, but this query does not use it as an input, so the reference becomes a
// parameter with its brackets kept. Table1 is an input with known fields, and colX is not among
// them.
TEST(JetQueryShape, QualifiedNameOfNoInputIsAParameter) {
    auto shape = BuildQueryShape(QueryType::Update,
                                 {Row(5, 1, u"", u"Table1"), Row(6, 1, u"[Table2].[col3]", u"", u"Table1.col2"),
                                  Row(8, 1, u"Table1.colX Is Null")},
                                 {}, Catalog());
    EXPECT_EQ(shape.Parameters, (Names{u"[Table2].[col3]", u"Table1.colX"}));
}

// The catalog has no fields for LinkedTable, so Anything and Other may belong to it and are not
// reported as parameters.
TEST(JetQueryShape, UnknownInputFieldsDoNotInventParameters) {
    auto shape = BuildQueryShape(QueryType::Select,
                                 {Row(5, 1, u"", u"LinkedTable"), Row(6, 1, u"Anything"), Row(8, 1, u"Other > 1")}, {},
                                 Catalog());
    EXPECT_EQ(shape.Fields, (Names{u"Anything"}));
    EXPECT_TRUE(shape.Parameters.empty());
}

TEST(JetQueryShape, UnionTakesTheFirstSelect) {
    auto shape = BuildQueryShape(
        QueryType::Union,
        {Row(5, 1, u"SELECT DISTINCT TOP 5 c.Name AS Who, c.City FROM Customers AS c WHERE c.Id > [Lowest]\r\n"
                   u"UNION SELECT Table1.col1, Table1.col2 FROM Table1"),
         Row(5, 2, u"SELECT Table2.col1, Table2.col2 FROM Table2 WHERE Table2.col3 = [Lowest] Or [Other]")},
        {}, Catalog());
    EXPECT_EQ(shape.Fields, (Names{u"Who", u"City"}));
    // Parameters come from every part of the union, unlike the fields, and Lowest is listed once
    // though two parts use it.
    EXPECT_EQ(shape.Parameters, (Names{u"Lowest", u"Other"}));
    auto table = BuildQueryShape(QueryType::Union, {Row(5, 1, u"TABLE Customers"), Row(5, 2, u"SELECT * FROM Table1")},
                                 {}, Catalog());
    EXPECT_EQ(table.Fields, (Names{u"Id", u"Name", u"City"}));
}

TEST(JetQueryShape, DerivedTableInputHasTheFieldsOfItsSelect) {
    // FROM (SELECT …) AS Sub, as Access saves the record source of a subform.
    auto shape = BuildQueryShape(
        QueryType::Select,
        {Row(2, 1, u"", u"__ID"), Row(3, 1, u"", u"", u"", 0x09),
         Row(5, 1, u"SELECT [Customers].Id, Customers.[Name] AS Who FROM Customers", u"", u"Sub"),
         Row(8, 1, u"([__ID] = [Id]) And Sub.Who <> [Nobody]")},
        {}, Catalog());
    // Flag 0x09 includes the 0x01 bit, so all fields of Sub are expanded, with the alias Who in
    // place of Name.
    EXPECT_EQ(shape.Fields, (Names{u"Id", u"Who"}));
    EXPECT_EQ(shape.Parameters, (Names{u"__ID", u"Nobody"}));
}

TEST(JetQueryShape, CrosstabRowHeadingsThenFixedColumnHeadings) {
    auto shape = BuildQueryShape(
        QueryType::Crosstab,
        {Row(5, 1, u"", u"Customers"), Row(6, 1, u"Count(Customers.Id)", u"CountOfId"),
         Row(6, 2, u"Customers.City", u"", u"", 0x02), Row(6, 3, u"Customers.Name", u"", u"", 0x01)},
        u"\"North\",\"South\"", Catalog());
    // Only the row heading (flag 0x02) gives a field of its own. The values of Customers.Name
    // (flag 0x01) are replaced by the fixed list, its quotes removed, and the counted value adds
    // no field.
    EXPECT_EQ(shape.Fields, (Names{u"City", u"North", u"South"}));
}

TEST(JetQueryShape, EmptyRowsGiveAnEmptyShape) {
    auto shape = BuildQueryShape(QueryType::Select, {}, {}, Catalog());
    EXPECT_TRUE(shape.Fields.empty());
    EXPECT_TRUE(shape.Parameters.empty());
}

}  // namespace
}  // namespace morvane
