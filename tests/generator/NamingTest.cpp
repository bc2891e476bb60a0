// Prefix test, stems, column layout and the constant lines, with the cleaning and uniqueness of
// names in one module.
#include <gtest/gtest.h>

#include "GeneratorHarness.h"
#include "generator/ModuleText.h"
#include "generator/SchemaRules.h"

namespace morvane {
namespace {

using A = CDbMorvaneTestAccess;
using testkit::Harness;

Text PadTo(const Text& namePart) { return PadToColumn(namePart, kConstColumn); }

TEST(Naming, PrefixTestIgnoresLetterCase) {
    Harness h;
    const struct {
        const char16_t* name;
        bool table;
        bool query;
    } cases[] = {
        {u"tblOrders", true, false}, {u"TBLOrders", true, false},   {u"TbLOrders", true, false},
        {u"tb", false, false},       {u"xtblOrders", false, false}, {u"qryOrders", false, true},
        {u"QRY", false, true},       {u"", false, false},           {u"tbl", true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(A::HasKnownPrefix(*h.generator, c.name), c.table) << TextToUtf8(c.name);
        EXPECT_EQ(HasTablePrefix(c.name), c.table) << TextToUtf8(c.name);
        EXPECT_EQ(HasQueryPrefix(c.name), c.query) << TextToUtf8(c.name);
    }
    EXPECT_TRUE(IsSystemName(u"MSysObjects"));
    EXPECT_TRUE(IsSystemName(u"msys"));
    EXPECT_FALSE(IsSystemName(u"msy"));
    EXPECT_FALSE(IsSystemName(u"tblMSys"));
}

// Prefixes of other lengths: the longest that matches is cut off, and the rules for short and
// long names are measured on the rest as for "tbl" (prefix + 20 characters keep their tail).
TEST(Naming, SettablePrefixesQualifyAndGiveTheRestAsStem) {
    Harness h;
    h.UsePrefixes({u"tab", u"t_", u"Tabelle"}, {u"vw"});
    const struct {
        const char16_t* name;
        bool qualifies;
        const char16_t* stem;
        const char* shows;
    } rows[] = {
        {u"tabOrders", true, u"Orders", "a prefix of its own"},
        {u"TAB_Orders", true, u"_Orders", "in any letter case"},
        {u"t_Orders", true, u"Orders", "a two-letter prefix"},
        {u"TabelleKunden", true, u"Kunden", "the longest prefix that matches is cut off"},
        {u"tblOrders", false, u"", "the built-in prefix no longer counts"},
        {u"t", false, u"", "shorter than every prefix"},
        {u"t_", true, u"", "the prefix alone"},
        {u"t_CustomerOrderPositio", true, u"CustomerOrderPositio", "prefix + 20 characters keep their tail"},
        {u"t_CustomerOrderPosition", true, u"COP", "prefix + 21 are abbreviated"},
        {u"TabelleCustomerOrderPositio", true, u"CustomerOrderPositio", "the same after seven letters"},
        {u"TabelleCustomerOrderPosition", true, u"COP1", "abbreviated and made unique in the run"},
    };
    A::BeginRun(*h.generator);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.shows);
        EXPECT_EQ(A::HasKnownPrefix(*h.generator, r.name), r.qualifies);
        EXPECT_EQ(HasTablePrefix(r.name, h.tablePrefixes), r.qualifies) << "the schema report judges alike";
        if (!r.qualifies || Text(r.stem).empty()) continue;
        auto& t = h.db->AddTable(r.name);
        t.AddField(u"lngId");
        A::BeginModule(*h.generator);
        const Text block = A::WriteTableDef(*h.generator, t);
        EXPECT_NE(block.find(u"Public Const TDEF_" + Text(r.stem) + u" "), Text::npos) << TextToUtf8(block);
    }
    EXPECT_TRUE(HasQueryPrefix(u"VWOpen", h.queryPrefixes));
    EXPECT_FALSE(HasQueryPrefix(u"qryOpen", h.queryPrefixes));
    EXPECT_TRUE(HasQueryPrefix(u"qryOpen", {})) << "no prefixes: the built-in ones";
    EXPECT_TRUE(HasTablePrefix(u"Orders", {u""})) << "every name starts with the empty prefix";
}

TEST(Naming, StemsOfOneRunInOrder) {
    Harness h;
    A::BeginRun(*h.generator);
    // Each row is made in this order within one run: the registry carries from row to row.
    const struct {
        const char16_t* name;
        const char16_t* stem;
        const char* shows;
    } rows[] = {
        {u"tblCustomer", u"Customer", "short names keep their tail"},
        {u"tblCustomerOrderPosition", u"COP", "24 characters are abbreviated"},
        {u"tblCustomerOrderProposal", u"COP1", "the counter is appended"},
        {u"tblCustomerOrderPriority", u"COP12", "to the growing candidate"},
        {u"tblCustomerOrderPositio", u"CustomerOrderPositio", "23 characters are not"},
        {u"tblCOP", u"COP", "short stems are not registered"},
        {u"tbl", u"", "the prefix alone"},
        {u"tblcustomerorderpositions", u"", "nothing retained: the empty stem"},
        {u"tblcustomerorderpropsals", u"1", "the second empty abbreviation"},
        {u"tblcustomerorderpriority", u"12", "the third"},
        {u"tbl Customer Order Positions", u"_C_O_P", "spaces are retained, then cleaned"},
        {u"tbl Customer-Order-Position", u"_C_O_P1", "uniqueness works on the cleaned stem"},
        {u"tbl2010_Archive_Of_Orders", u"2010_A_O_O", "digits and underscores are retained"},
        {u"tblOrder Date", u"Order_Date", "a short name is cleaned too"},
        {u"qryCustomerOrderPositionX", u"COPX", "queries share the registry"},
        {u"qryCustomerOrderPositions", u"COP123", "and its counters"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(MakeConstName(r.name, A::UsedNames(*h.generator)), Text(r.stem)) << r.shows;
    }
    A::BeginRun(*h.generator);
    EXPECT_EQ(MakeConstName(u"tblCustomerOrderProposal", A::UsedNames(*h.generator)), u"COP")
        << "every run starts empty";
}

TEST(Naming, PadToColumnSixty) {
    const struct {
        std::size_t length;
        std::size_t spaces;
    } cases[] = {{1, 59}, {26, 34}, {58, 2}, {59, 1}, {60, 2}, {61, 2}, {0, 60}};
    for (const auto& c : cases) {
        const Text padded = PadToColumn(Text(c.length, u'x'), kConstColumn);
        EXPECT_EQ(padded, Text(c.length, u'x') + Text(c.spaces, u' ')) << c.length;
    }
}

TEST(Naming, ConstantLinesOfTheWorkedExample) {
    Harness h;
    A::BeginRun(*h.generator);
    A::BeginModule(*h.generator);
    auto& g = *h.generator;
    const Text head = A::TableConstHead(g, u"Customer");
    EXPECT_EQ(head, u"Public Const TDEF_Customer" + Text(34, u' '));
    const Text prefix = u"Public Const TDEF_Customer";
    EXPECT_EQ(A::FieldConstLine(g, prefix, u"lngCustomerId"),
              u"Public Const TDEF_Customer_lngCustomerId                    As String = \"lngCustomerId\"");
    EXPECT_EQ(A::FieldConstLine(g, prefix, u"Order.Date"),
              u"Public Const TDEF_Customer_Order_Date                       As String = \"Order.Date\"");
    const Text q = u"Public Const QDEF_OrdersByCustomer";
    EXPECT_EQ(A::ParamConstLine(g, q, u"[Start Date]"),
              u"Public Const QDEF_OrdersByCustomer_P_Start_Date             As String = \"Start Date\"");
    EXPECT_EQ(A::ParamConstLine(g, q, u"[Customer.Name]"),
              u"Public Const QDEF_OrdersByCustomer_P_Customer_Name          As String = \"Customer_Name\"");

    const Text cop = u"Public Const TDEF_COP12";
    const Text at61 = A::FieldConstLine(g, cop, u"lngCustomerOrderPositionIdentifierX");
    EXPECT_EQ(at61.find(u"As String"), 60u) << "a 59-character name part gets one space";
    const Text at63 = A::FieldConstLine(g, cop, u"strCustomerOrderPositionIdentifier12");
    EXPECT_EQ(at63.find(u"As String"), 62u) << "a 60-character name part gets two";
}

TEST(Naming, NamesFromTheDatabaseCannotShapeTheCode) {
    Harness h;
    A::BeginModule(*h.generator);
    auto& g = *h.generator;
    const Text p = u"Public Const TDEF_T";
    EXPECT_EQ(A::FieldConstLine(g, p, u"a\"b"), PadTo(u"Public Const TDEF_T_a_b") + u"As String = \"a\"\"b\"");
    EXPECT_EQ(A::FieldConstLine(g, p, u"x\r\nEnd Sub"),
              PadTo(u"Public Const TDEF_T_x__End_Sub") + u"As String = \"x__End Sub\"");
    EXPECT_EQ(A::ParamConstLine(g, p, u"[Say \"Hi\"]"),
              PadTo(u"Public Const TDEF_T_P_Say__Hi_") + u"As String = \"Say \"\"Hi\"\"\"");
}

TEST(Naming, RepeatedConstantNamesInAModuleGetASuffixAndAWarning) {
    Harness h;
    A::BeginModule(*h.generator);
    auto& g = *h.generator;
    // The field X of tblCustomer and the table tblCustomer_X give the same name.
    (void)A::TableConstHead(g, u"Customer");
    const Text field = A::FieldConstLine(g, u"Public Const TDEF_Customer", u"X");
    EXPECT_EQ(field.rfind(u"Public Const TDEF_Customer_X ", 0), 0u);
    const Text head = A::TableConstHead(g, u"Customer_X");
    EXPECT_EQ(head, PadTo(u"Public Const TDEF_Customer_X_2"));
    const Text other = A::FieldConstLine(g, u"Public Const TDEF_Customer", u"x");
    EXPECT_EQ(other.rfind(u"Public Const TDEF_Customer_x_3 ", 0), 0u) << "names compare without case";
    const auto warnings = h.debug->OfKind(u"warn");
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].Message.find(u"TDEF_Customer_X_2"), Text::npos);
    EXPECT_NE(warnings[1].Message.find(u"TDEF_Customer_x_3"), Text::npos);
    A::BeginModule(*h.generator);
    EXPECT_EQ(A::TableConstHead(g, u"Customer_X"), PadTo(u"Public Const TDEF_Customer_X")) << "per module";
}

}  // namespace
}  // namespace morvane
