// Whole modules compared byte for byte (CR LF and Windows-1252 included) with the expected
// files under golden/<case>/. To accept a changed output after checking it:
//   MORVANE_UPDATE_GOLDEN=1 <build>/bin/generator_tests --gtest_filter='Golden*'
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "GeneratorHarness.h"
#include "support/GoldenText.h"

namespace morvane {
namespace {

using testkit::Harness;

// MORVANE_SOURCE_DIR must be a string literal or convertible to std::string, set by the build. The
// name carries the case folder too, as in "worked/modDbTblDefs.bas".
std::string GoldenPath(const std::string& name) {
    return std::string(MORVANE_SOURCE_DIR) + "/tests/generator/golden/" + name;
}

// Compares with the golden file; prints the differing lines and how to accept the new output.
void ExpectGolden(const std::string& name, const std::string& actual) {
    const std::string path = GoldenPath(name);
    // An update run returns before the comparison, so it accepts whatever was generated; read the
    // resulting diff of the golden files afterwards.
    if (testkit::UpdateGoldenRequested()) {
        // Binary mode keeps CR LF as generated on every platform, and trunc drops the tail of a
        // longer old file.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << actual;
        return;
    }
    const std::string expected = testkit::ReadFileBytes(path);
    if (expected == actual) return;
    const std::string diff = testkit::LineDifferences(expected, actual, 20);
    // The failure is not fatal, so a test that compares two modules still reports on the second
    // when the first differs.
    ADD_FAILURE() << "generated text differs from " << path << " (- expected, + actual):\n"
                  << diff << "To accept the new output after checking it, run with MORVANE_UPDATE_GOLDEN=1.";
}

// The worked examples of tables, type tables and queries in one database.
TEST(Golden, WorkedExamples) {
    Harness h;
    auto& customer = h.db->AddTable(u"tblCustomer");
    customer.AddField(u"lngCustomerId");
    customer.AddField(u"strName");
    customer.AddField(u"dtmCreated");

    // The description beginning with "TypeTable" asks for an enumeration, in any letter case as
    // the next table shows. Here no field is marked, while tblStatus marks its id and name fields
    // by description, with TYPENAME given twice.
    auto& color = h.db->AddTable(u"tblColor").Description(u"TypeTable of article colours");
    color.AddField(u"lngId");
    color.AddField(u"strType");
    color.AddRecord({1, u"Red"}).AddRecord({2, u"Green"}).AddRecord({3, u"Blue"});

    auto& status = h.db->AddTable(u"tblStatus").Description(u"typetable");
    status.AddField(u"lngStatusNo").Describe(u"TYPEID");
    status.AddField(u"strCode").Describe(u"TYPENAME");
    status.AddField(u"strLabel").Describe(u"TYPENAME");
    status.AddRecord({10, u"OPEN", u"Open"});

    auto& query = h.db->AddQuery(u"qryOrdersByCustomer");
    query.AddField(u"lngOrderId");
    query.AddField(u"strCustomer");
    query.AddField(u"dtmOrdered");
    query.AddParameter(u"[Customer Name]");

    // Run holds an ASSERT, which on failure leaves Run but not this test: the comparisons below
    // would still be made and fail as well.
    h.Run();
    ExpectGolden("worked/modDbTblDefs.bas", h.Tbl());
    ExpectGolden("worked/modDbQryDefs.bas", h.Qry());
}

// Naming and layout: abbreviations, the column, cleaning, uniqueness and characters outside
// ASCII, through whole modules.
TEST(Golden, NamingAndLayout) {
    Harness h;
    auto& customer = h.db->AddTable(u"tblCustomer");
    customer.AddField(u"lngCustomerId");
    customer.AddField(u"strName");
    customer.AddField(u"Order.Date");
    customer.AddField(u"X");
    // The field X above already takes TDEF_Customer_X, so this table's constant needs a suffix.
    // The order of the tables decides which of the two keeps the plain name.
    h.db->AddTable(u"tblCustomer_X").AddField(u"lngId");
    // This name and the next two abbreviate to COP; in this order they become COP, COP1 and COP12.
    // Reordering them changes the golden file.
    h.db->AddTable(u"tblCustomerOrderPosition").AddField(u"lngId");
    h.db->AddTable(u"tblCustomerOrderProposal").AddField(u"lngId");
    auto& cop12 = h.db->AddTable(u"tblCustomerOrderPriority");
    cop12.AddField(u"lngCustomerOrderPositionIdentifierX");
    cop12.AddField(u"strCustomerOrderPositionIdentifier12");
    h.db->AddTable(u"tblCustomerOrderPositio").AddField(u"lngId");
    h.db->AddTable(u"tbl Customer Order Positions").AddField(u"Größe €");
    // An upper-case prefix, quotes in both names and a line break in the field name: none of them
    // may end a literal or a source line.
    h.db->AddTable(u"TBLQuote\"Name").AddField(u"say \"hi\"\r\n");
    h.db->AddTable(u"MSysAccessStorage").AddField(u"Id");
    h.db->AddTable(u"tbl");

    auto& light = h.db->AddTable(u"tblLight").Description(u"TypeTable");
    light.AddField(u"lngId");
    light.AddField(u"strType");
    // The first and third names differ only in letter case, and the last begins with a character
    // outside Windows-1252.
    light.AddRecord({4, u"Light Blue"}).AddRecord({5, u"Date"}).AddRecord({6, u"light blue"}).AddRecord({7, u"Ωmega"});

    auto& q = h.db->AddQuery(u"qryOrdersByCustomer");
    q.AddField(u"lngOrderId");
    q.AddField(u"strCustomer");
    q.AddParameter(u"[Start Date]");
    q.AddParameter(u"[Customer.Name]");
    h.db->AddQuery(u"qryCustomerOrderPositionList").AddField(u"lngId");
    h.db->AddQuery(u"qry");
    h.db->AddQuery(u"MSysQuery");

    h.Run();
    ExpectGolden("naming/modDbTblDefs.bas", h.Tbl());
    ExpectGolden("naming/modDbQryDefs.bas", h.Qry());
}

}  // namespace
}  // namespace morvane
