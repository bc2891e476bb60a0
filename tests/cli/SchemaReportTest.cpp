#include "cli/SchemaReport.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/MemorySchema.h"

namespace morvane {
namespace {

using testkit::Fault;
using testkit::MemoryDatabase;
using Json = nlohmann::ordered_json;

// The written report, parsed back (it must be valid JSON).
Json Report(MemoryDatabase& db, const Text& path = u"x.mdb") {
    std::ostringstream out;
    EXPECT_TRUE(WriteSchemaReport(db, path, out));
    return Json::parse(out.str());
}

std::vector<std::string> Names(const Json& list) {
    std::vector<std::string> names;
    for (const auto& item : list) names.push_back(item["name"].is_null() ? "<null>" : item["name"].get<std::string>());
    return names;
}

class SchemaReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& color = db.AddTable(u"tblColor").Description(u"TypeTable of colours");
        color.AddField(u"lngId");
        color.AddField(u"strType");
        auto& half = db.AddTable(u"TBLSize").Description(u"typetable");
        half.AddField(u"lngId");
        auto& marked = db.AddTable(u"tblShape");  // markers on the fields, none on the table
        marked.AddField(u"ShapeKey").Describe(u"TYPEID");
        marked.AddField(u"ShapeName").Describe(u"TYPENAME");
        db.AddTable(u"MSysObjects");
        db.AddTable(u"Orders");
        db.AddQuery(u"qryOrders", QueryType::Update);
        db.QueryAt(0).AddField(u"lngOrderId");
        db.QueryAt(0).AddParameter(u"[Start Date]");
        db.AddQuery(u"Summary");
    }
    MemoryDatabase db;
};

TEST_F(SchemaReportTest, TablesAndQueriesInWalkOrderWithTheirVerdicts) {
    const Json report = Report(db, u"/data/x.mdb");
    EXPECT_EQ(report["database"], "/data/x.mdb");
    EXPECT_EQ(Names(report["tables"]),
              (std::vector<std::string>{"tblColor", "TBLSize", "tblShape", "MSysObjects", "Orders"}));
    EXPECT_EQ(Names(report["queries"]), (std::vector<std::string>{"qryOrders", "Summary"}));

    struct Expected {
        const char* name;
        bool qualifies;
        bool system;
        bool isType;
        std::vector<std::string> missing;
    };
    const Expected expected[] = {
        {"tblColor", true, false, true, {}},
        {"TBLSize", true, false, false, {"name field"}},
        {"tblShape", true, false, false, {"description"}},
        {"MSysObjects", false, true, false, {"description", "id field", "name field"}},
        {"Orders", false, false, false, {"description", "id field", "name field"}},
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].name);
        const Json& table = report["tables"][i];
        EXPECT_EQ(table["qualifies"], expected[i].qualifies);
        EXPECT_EQ(table["system"], expected[i].system);
        EXPECT_EQ(table["typeTable"]["is"], expected[i].isType);
        EXPECT_EQ(table["typeTable"]["missing"].get<std::vector<std::string>>(), expected[i].missing);
    }

    const Json& color = report["tables"][0];
    ASSERT_EQ(color["properties"].size(), 1u);
    EXPECT_EQ(color["properties"][0]["name"], "Description");
    EXPECT_EQ(color["properties"][0]["value"], "TypeTable of colours");
    EXPECT_EQ(Names(color["fields"]), (std::vector<std::string>{"lngId", "strType"}));
    EXPECT_EQ(report["tables"][2]["fields"][0]["properties"][0]["value"], "TYPEID");

    const Json& query = report["queries"][0];
    EXPECT_EQ(query["type"], "Update");
    EXPECT_EQ(query["typeCode"], 48);
    EXPECT_EQ(query["qualifies"], true);
    EXPECT_EQ(Names(query["fields"]), (std::vector<std::string>{"lngOrderId"}));
    EXPECT_EQ(Names(query["parameters"]), (std::vector<std::string>{"[Start Date]"}));
    EXPECT_EQ(report["queries"][1]["qualifies"], false);
}

TEST_F(SchemaReportTest, FailedReadsAreMarkedWhereTheyHappenAndTheWalkGoesOn) {
    db.TableAt(0).AddProperty(u"Caption", u"x").FailValue = Fault::Always(3265);
    db.TableAt(1).FailName = Fault::Always(3420);
    db.TableAt(2).FailFields = Fault::Always(3011);
    db.QueryAt(0).FailParameters = Fault::Always(3061);

    const Json report = Report(db);
    ASSERT_EQ(report["tables"].size(), 5u);

    const Json& caption = report["tables"][0]["properties"][1];
    EXPECT_EQ(caption["name"], "Caption");
    EXPECT_TRUE(caption["value"].is_null());
    EXPECT_EQ(caption["unreadable"], true);
    EXPECT_EQ(caption["valueError"]["number"], 3265);
    EXPECT_FALSE(report["tables"][0]["properties"][0].contains("unreadable")) << "a readable value is not marked";

    const Json& nameless = report["tables"][1];
    EXPECT_TRUE(nameless["name"].is_null());
    EXPECT_EQ(nameless["nameError"]["number"], 3420);
    EXPECT_EQ(nameless["qualifies"], false);

    EXPECT_EQ(report["tables"][2]["fieldsError"]["number"], 3011);
    EXPECT_TRUE(report["tables"][2]["fields"].empty());

    EXPECT_EQ(report["queries"][0]["parametersError"]["number"], 3061);
    EXPECT_EQ(Names(report["queries"][0]["fields"]), (std::vector<std::string>{"lngOrderId"}));
}

TEST_F(SchemaReportTest, AFailingCollectionIsMarkedAtTheTop) {
    db.FailTableDefs = Fault::Always(3001);
    const Json report = Report(db);
    EXPECT_EQ(report["tablesError"]["number"], 3001);
    EXPECT_EQ(report["queries"].size(), 2u);
}

// A linked table's Connect string carries the other file's password in the clear: the report
// shows PWD=*** in its place, whatever the property's letter case; other properties and a
// Connect without a password are shown as they are.
TEST_F(SchemaReportTest, TheConnectStringOfALinkedTableShowsNoPassword) {
    auto& linked = db.AddTable(u"tblLinked");
    linked.AddProperty(u"Connect", Text(u";DATABASE=C:\\Data\\back.mdb;PWD=Zq7-linked-9x"));
    linked.AddProperty(u"connect", Text(u"ODBC;DSN=Sales;UID=sa;PWD={Zq7;odbc};APP=x"));
    linked.AddProperty(u"Description", Text(u"PWD=not a connect string"));
    db.AddTable(u"tblOther").AddProperty(u"Connect", Text(u";DATABASE=other.mdb"));
    std::ostringstream out;
    ASSERT_TRUE(WriteSchemaReport(db, u"x.mdb", out));
    EXPECT_EQ(out.str().find("Zq7"), std::string::npos) << out.str();
    const Json report = Json::parse(out.str());
    const Json& props = report["tables"][5]["properties"];
    EXPECT_EQ(props[0]["value"], ";DATABASE=C:\\Data\\back.mdb;PWD=***");
    EXPECT_EQ(props[1]["value"], "ODBC;DSN=Sales;UID=sa;PWD=***;APP=x");
    EXPECT_EQ(props[2]["value"], "PWD=not a connect string");
    EXPECT_EQ(report["tables"][6]["properties"][0]["value"], ";DATABASE=other.mdb");
}

TEST_F(SchemaReportTest, StopsWhenCancelled) {
    int asked = 0;
    std::ostringstream out;
    EXPECT_FALSE(WriteSchemaReport(db, u"x.mdb", out, [&] { return ++asked == 2; }));
    EXPECT_EQ(asked, 2);
    EXPECT_NE(out.str().find("\"TBLSize\""), std::string::npos);
    EXPECT_EQ(out.str().find("\"tblShape\""), std::string::npos);
}

TEST_F(SchemaReportTest, IsIndentedLikeOneWholeDocument) {
    std::ostringstream out;
    ASSERT_TRUE(WriteSchemaReport(db, u"x.mdb", out));
    EXPECT_EQ(out.str(), Json::parse(out.str()).dump(2) + "\n");

    MemoryDatabase empty;
    std::ostringstream none;
    ASSERT_TRUE(WriteSchemaReport(empty, u"e.mdb", none));
    EXPECT_EQ(none.str(), "{\n  \"database\": \"e.mdb\",\n  \"tables\": [],\n  \"queries\": []\n}\n");
}

TEST(SchemaReportValues, VariantsBecomeJsonOfTheirKind) {
    EXPECT_TRUE(VariantToJson(Variant()).is_null());
    EXPECT_EQ(VariantToJson(Variant(u"abc")), "abc");
    EXPECT_EQ(VariantToJson(Variant(std::int64_t{-7})), -7);
    EXPECT_EQ(VariantToJson(Variant(1.5)), 1.5);
    EXPECT_EQ(VariantToJson(Variant(true)), true);
    // Currency and dates as the Basic text of their value.
    const std::pair<Variant, const char*> texts[] = {
        {Variant(CurrencyValue{15000}), "1.5"},     {Variant(CurrencyValue{-12345}), "-1.2345"},
        {Variant(CurrencyValue{0}), "0"},           {Variant(DateValue{45000.5}), "3/15/2023 12:00:00 PM"},
        {Variant(DateValue{45000.0}), "3/15/2023"}, {Variant(DateValue{0.25}), "6:00:00 AM"},
    };
    for (const auto& [value, text] : texts) EXPECT_EQ(VariantToJson(value), text);
    // Text that is not valid UTF-16 still gives valid JSON text.
    const Json broken = VariantToJson(Variant(Text(1, char16_t(0xD800))));
    EXPECT_NO_THROW((void)broken.dump());
}

}  // namespace
}  // namespace morvane
