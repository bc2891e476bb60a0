// The writer's fixture read through the project's own schema source (the Jet reader process).
#include "WriterFixture.h"

#include "generator/SchemaSource.h"
#include "jet/engine/JetSchemaEngine.h"

#include <gtest/gtest.h>

namespace morvane::testkit {
namespace {

// Checks that a database produced by the test writer comes back correctly through JetSchemaEngine:
// table and query lists, stored properties, records, parameters. The suite shares one open
// database, and its tests only read from it, so they do not depend on each other's order. Tables
// and queries are looked up by name, and values are turned into UTF-8 strings so that they can be
// compared with plain literals. The last test stands apart from the suite and writes and opens a
// small database of its own.
std::string U8(const Text& t) { return TextToUtf8(t); }

class SchemaSourceTest : public ::testing::Test {
protected:
    // FixturePath() writes the file on its first call, so building the description, the 600 wide
    // rows included, happens once and not per test.
    static void SetUpTestSuite() { sDatabase = JetSchemaEngine().OpenDatabase(Utf8ToText(FixturePath())); }
    static void TearDownTestSuite() {
        // The pointer is still null if opening threw, and teardown runs even then.
        if (sDatabase) {
            sDatabase->Close();
        }
        sDatabase.reset();
    }
    // Gives null after recording the failure: ASSERT_* returns without a value and so cannot be
    // used in a function that returns one. Callers assert on the result to stop their own test.
    static std::shared_ptr<ITableDef> Table(const std::string& name) {
        for (const auto& t : sDatabase->TableDefs()) {
            if (U8(t->Name()) == name) {
                return t;
            }
        }
        ADD_FAILURE() << "no table " << name;
        return nullptr;
    }
    static std::shared_ptr<IQueryDef> Query(const std::string& name) {
        for (const auto& q : sDatabase->QueryDefs()) {
            if (U8(q->Name()) == name) {
                return q;
            }
        }
        ADD_FAILURE() << "no query " << name;
        return nullptr;
    }
    static std::string Prop(const PropertyList& props, const std::string& name) {
        for (const auto& p : props) {
            if (U8(p->Name()) == name) {
                const auto v = p->Value();
                return v.IsNull() ? "<Null>" : U8(v.ToText());
            }
        }
        return "<none>";
    }
    // Every record as texts, Null as "<Null>".
    static std::vector<std::vector<std::string>> Records(ITableDef& table) {
        std::vector<std::vector<std::string>> rows;
        auto rs = table.OpenRecordset();
        for (; !rs->IsEOF(); rs->MoveNext()) {
            std::vector<std::string> row;
            // Values go in field order, so row[i] belongs to the i-th field of the table.
            for (const auto& f : rs->Fields()) {
                const auto v = f->Value();
                row.push_back(v.IsNull() ? "<Null>" : U8(v.ToText()));
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }
    static inline std::shared_ptr<IDatabase> sDatabase;
};

TEST_F(SchemaSourceTest, ListsTheUserTablesAndQueries) {
    ASSERT_TRUE(sDatabase);
    std::vector<std::string> tables;
    for (const auto& t : sDatabase->TableDefs()) {
        // rfind with position 0 can match only at the start, which makes this a prefix test:
        // "MSysObjects" is skipped, a name with "MSys" further in is kept.
        if (U8(t->Name()).rfind("MSys", 0) != 0) {
            tables.push_back(U8(t->Name()));
        }
    }
    // Vector equality also checks the order, here by name, with "Prefixless" ahead of the "tbl"
    // names.
    EXPECT_EQ(tables, (std::vector<std::string>{"Prefixless", "tblEmpty", "tblEveryType", "tblLongValues",
                                                "tblManyRows", "tblWide"}));
    std::vector<std::string> queries;
    for (const auto& q : sDatabase->QueryDefs()) {
        queries.push_back(U8(q->Name()));
    }
    EXPECT_EQ(queries, (std::vector<std::string>{"qryAllFields", "qryDeleteOld", "qryEveryThing", "qryMakeCopy"}));
}

TEST_F(SchemaSourceTest, FieldsAndStoredProperties) {
    const auto t = Table("tblEveryType");
    ASSERT_TRUE(t);
    std::vector<std::string> names;
    for (const auto& f : t->Fields()) {
        names.push_back(U8(f->Name()));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"lngId", "strName", "blnActive", "bytSmall", "intMiddle", "lngLarge",
                                               "sngRatio", "dblValue", "curPrice", "dtmWhen", "memNote"}));
    EXPECT_EQ(Prop(t->Properties(), "Description"), "One column of every type");
    EXPECT_EQ(Prop(t->Properties(), "Caption"), "Every type");
    const auto fields = t->Fields();
    EXPECT_EQ(Prop(fields[0]->Properties(), "Description"), "TYPEID");
    EXPECT_EQ(Prop(fields[1]->Properties(), "Description"), "TYPENAME");
    EXPECT_EQ(Prop(fields[1]->Properties(), "Caption"), "Name");
    EXPECT_EQ(Prop(fields[2]->Properties(), "Description"), "<none>");
}

TEST_F(SchemaSourceTest, RecordsWithNullsTextAndNumbers) {
    const auto t = Table("tblEveryType");
    ASSERT_TRUE(t);
    const auto rows = Records(*t);
    ASSERT_EQ(rows.size(), 4u);
    // Columns 0, 1 and 10 are lngId, strName and memNote, in the field order that the test above
    // checks.
    EXPECT_EQ(rows[0][0], "1");
    EXPECT_EQ(rows[0][1], "Red");
    EXPECT_EQ(rows[0][10], "short note");
    EXPECT_EQ(rows[1][1], "Grün €uro ΑΩ");
    EXPECT_EQ(rows[1][10], "Ünïcödé ✓ text");
    EXPECT_EQ(rows[2][0], "10");
    EXPECT_EQ(rows[2][1], "") << "an empty text is not Null";
    EXPECT_EQ(rows[3][1], "<Null>");
    EXPECT_EQ(rows[3][10], "<Null>");
}

TEST_F(SchemaSourceTest, LongValuesAndManyRows) {
    const auto lv = Table("tblLongValues");
    ASSERT_TRUE(lv);
    const auto rows = Records(*lv);
    const auto& cases = LongValueCases();
    // Must stop the test on a mismatch, since the loop indexes rows by case number.
    ASSERT_EQ(rows.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Pattern shifts its start with each round of the alphabet: with "abcdefghij" character 0
        // is "a", 1 is "h" (7) and 10 is "b" (71 % 10 = 1). A dropped run of ten characters
        // therefore changes the text as well as its length.
        EXPECT_EQ(rows[i][1], Pattern(cases[i].alphabet, cases[i].chars)) << cases[i].key << ": " << cases[i].shows;
    }
    const auto many = Table("tblManyRows");
    ASSERT_TRUE(many);
    const auto manyRows = Records(*many);
    ASSERT_EQ(manyRows.size(), static_cast<std::size_t>(kManyRows));
    // Row i was written as i and "n" + i, so the last of the 2000 rows shows that the order held
    // across pages.
    EXPECT_EQ(manyRows[1999][1], "n1999");
    EXPECT_EQ(Records(*Table("tblWide")).size(), static_cast<std::size_t>(kWideRows));
}

TEST_F(SchemaSourceTest, QueriesWithFieldsParametersAndTypes) {
    const auto q = Query("qryEveryThing");
    ASSERT_TRUE(q);
    EXPECT_EQ(q->Type(), QueryType::Select);
    std::vector<std::string> fields;
    for (const auto& f : q->Fields()) {
        fields.push_back(U8(f->Name()));
    }
    EXPECT_EQ(fields, (std::vector<std::string>{"lngId", "strOther", "lngCount"}));
    std::vector<std::string> params;
    for (const auto& p : q->Parameters()) {
        params.push_back(U8(p->Name()));
    }
    EXPECT_EQ(params, (std::vector<std::string>{"Start Date", "pMin"}));
    EXPECT_EQ(Query("qryDeleteOld")->Type(), QueryType::Delete);
    EXPECT_EQ(Query("qryMakeCopy")->Type(), QueryType::MakeTable);
    EXPECT_EQ(Query("qryAllFields")->Fields().size(), 11u) << "SELECT * gives the table's fields";
}

// libmdb ends a name at a NUL; the reader gives table and column names whole.
TEST(SchemaSourceNames, NulInsideANameIsKept) {
    // Built by count, because a literal u"\0" converted to Text would end at its NUL and be empty.
    const Text nul(1, u'\0');
    nlohmann::ordered_json d = {{"tables", nlohmann::ordered_json::array()}};
    d["tables"].push_back({{"name", U8(u"tblA" + nul + u"B")},
                           {"columns",
                            {{{"name", "lngId"}, {"type", "Long"}},
                             {{"name", U8(u"strX" + nul + u"Y")}, {"type", "Text"}, {"size", 20}},
                             {{"name", U8(nul + u"lead")}, {"type", "Memo"}}}},
                           {"rows", {{1, "a", "m"}}}});
    const std::string path = WriteDatabase(d, "nul-names.mdb");
    auto db = JetSchemaEngine().OpenDatabase(Utf8ToText(path));
    std::shared_ptr<ITableDef> table;
    for (const auto& t : db->TableDefs()) {
        // Matches on the prefix so that a name cut to "tblA" is still found and then fails the
        // exact comparison below, which shows what was lost.
        if (t->Name().rfind(u"tblA", 0) == 0) {
            table = t;
        }
    }
    ASSERT_TRUE(table);
    EXPECT_EQ(table->Name(), u"tblA" + nul + u"B");
    std::vector<Text> names;
    for (const auto& f : table->Fields()) {
        names.push_back(f->Name());
    }
    // Text compares by full length, so "strX" alone would differ. The third name begins with the
    // NUL and would be empty if cut there.
    EXPECT_EQ(names, (std::vector<Text>{u"lngId", u"strX" + nul + u"Y", nul + u"lead"}));
    auto rs = table->OpenRecordset();
    ASSERT_FALSE(rs->IsEOF());
    // The recordset has its own field list, so its names are checked separately from those of the
    // table definition.
    EXPECT_EQ(rs->Fields().at(1)->Name(), u"strX" + nul + u"Y");
    EXPECT_EQ(rs->Fields().at(1)->Value(), Variant(Text(u"a")));
    // This database is local to the test, so the suite's teardown does not close it.
    db->Close();
}

}  // namespace
}  // namespace morvane::testkit
