// The same files, read by an independent reader (mdb-reader under Node.js).
#include "MdbReaderDump.h"
#include "WriterFixture.h"

#include <gtest/gtest.h>

namespace morvane::testkit {
namespace {

using Json = nlohmann::ordered_json;

// Lets mdb-reader dump the fixture as JSON and compares the result with the description the file
// was written from, and with literal values where the reader has its own format. The first test to
// run loads both into static members, which the later ones reuse. If the dump fails and the
// package is not installed, the tests are skipped with the reason. If the package is there but the
// dump fails, the first test fails and the rest are skipped.
class SecondReaderTest : public ::testing::Test {
protected:
    // Runs before each test, so that the skip is recorded for each of them, while sLoaded limits
    // the dump to the first. A fatal failure or a skip raised here also keeps the test body from
    // running.
    void SetUp() override {
        if (!sLoaded) {
            // Set before the attempt, so that a failed dump is not tried again for each test.
            sLoaded = true;
            sAvailable = DumpWithMdbReader(FixturePath(), sDump, sWhyNot);
            if (!sAvailable && std::filesystem::exists(MdbCheckDir() / "node_modules" / "mdb-reader")) {
                FAIL() << sWhyNot;
            }
            sDescription = FixtureDescription();
        }
        if (!sAvailable) {
            GTEST_SKIP() << sWhyNot;
        }
    }
    // The reference points into sDump. An unknown name records a failure and gives an empty static
    // object, which outlives the call.
    static const Json& Table(const std::string& name) {
        for (const auto& t : sDump["tables"]) {
            if (t["name"] == name) {
                return t;
            }
        }
        static const Json none = Json::object();
        ADD_FAILURE() << "mdb-reader does not see table " << name;
        return none;
    }
    static inline bool sLoaded = false;
    static inline bool sAvailable = false;
    static inline std::string sWhyNot;
    static inline Json sDump;
    static inline Json sDescription;
};

TEST_F(SecondReaderTest, SeesTheSameTablesInOrder) {
    std::vector<std::string> names;
    for (const auto& t : sDump["tables"]) {
        names.push_back(t["name"]);
    }
    // The reader lists the two system tables first; the description does not contain them, so they
    // are added by hand.
    std::vector<std::string> expected = {"MSysObjects", "MSysQueries"};
    for (const auto& t : sDescription["tables"]) {
        expected.push_back(t["name"]);
    }
    EXPECT_EQ(names, expected);
}

TEST_F(SecondReaderTest, ReadsTheCreationDateAndNoPassword) {
    // A fixed date, not the time of the run, so the file has to carry a creation date that was set
    // on purpose.
    EXPECT_EQ(sDump["creationDate"], "2024-05-17T09:30:00.000Z");
    EXPECT_TRUE(sDump["password"].is_null());
}

TEST_F(SecondReaderTest, ColumnsAgreeWithTheDescription) {
    // AutoNumber and Long both read as "long". The lookup below uses at(), so a type used in the
    // fixture but absent here throws and fails the test.
    const std::map<std::string, std::string> typeNames = {
        {"AutoNumber", "long"},   {"Text", "text"},         {"YesNo", "boolean"}, {"Byte", "byte"},
        {"Integer", "integer"},   {"Long", "long"},         {"Single", "float"},  {"Double", "double"},
        {"Currency", "currency"}, {"DateTime", "datetime"}, {"Memo", "memo"},
    };
    for (const auto& td : sDescription["tables"]) {
        const auto& t = Table(td["name"]);
        ASSERT_EQ(t["columns"].size(), td["columns"].size()) << td["name"];
        for (std::size_t i = 0; i < td["columns"].size(); ++i) {
            const auto& cd = td["columns"][i];
            const auto& c = t["columns"][i];
            EXPECT_EQ(c["name"], cd["name"]);
            EXPECT_EQ(c["type"], typeNames.at(cd["type"])) << cd["name"];
            if (cd["type"] == "Text") {
                // The reader gives the size in bytes, two per character: a Text of 20 reads as 40,
                // and one without a size counts as 255 and reads as 510.
                EXPECT_EQ(c["size"], cd.value("size", 255) * 2) << cd["name"];
            }
        }
    }
}

TEST_F(SecondReaderTest, RowsAgreeWithTheDescriptionIncludingNulls) {
    // As mdb-reader gives them: currency as text, dates as ISO text, Null as null.
    const Json expected = Json::parse(R"([
        [1, "Red", true, 255, -32768, 2147483647, 0.5, 1234.5, "-12.3456", "2024-02-29T23:59:58.000Z", "short note"],
        [2, "Grün €uro ΑΩ", false, null, null, -2147483648, null, null, null, "1899-12-30T00:00:00.000Z", "Ünïcödé ✓ text"],
        [10, "", false, null, null, null, null, null, null, null, ""],
        [11, null, true, null, null, null, null, null, null, null, null]
    ])");
    // JSON keeps apart what the libmdb dump merges: the text of row 10 is "" and that of row 11 is
    // null, while a Yes/No value without content is false, not null.
    EXPECT_EQ(Table("tblEveryType")["rows"], expected);
    EXPECT_EQ(Table("tblEmpty")["rows"], Json::array());
    EXPECT_EQ(Table("Prefixless")["rowCount"], 3);
}

TEST_F(SecondReaderTest, LongValuesManyRowsAndWideTablesAgree) {
    const auto& lv = Table("tblLongValues")["rows"];
    const auto& cases = LongValueCases();
    ASSERT_EQ(lv.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(lv[i][1], Pattern(cases[i].alphabet, cases[i].chars)) << cases[i].key << ": " << cases[i].shows;
    }
    const auto& many = Table("tblManyRows");
    ASSERT_EQ(many["rows"].size(), static_cast<std::size_t>(kManyRows));
    EXPECT_EQ(many["rowCount"], kManyRows);
    // Takes every 97th row, 21 in all, up to row 1940; the size check above covers the count.
    // Numbers arrive as JSON integers here, not as text.
    for (int i = 0; i < kManyRows; i += 97) {
        EXPECT_EQ(many["rows"][static_cast<std::size_t>(i)], Json::array({i, "n" + std::to_string(i)}));
    }
    const auto& wide = Table("tblWide")["rows"];
    ASSERT_EQ(wide.size(), static_cast<std::size_t>(kWideRows));
    EXPECT_EQ(wide[0][0], WideValue(0, 0));
    // First and last cell only: row 0, column 0 and row 599, column 6.
    EXPECT_EQ(wide[static_cast<std::size_t>(kWideRows - 1)][6], WideValue(kWideRows - 1, 6));
}

TEST_F(SecondReaderTest, CatalogRowsAndQueryRowsAgree) {
    const auto& objects = Table("MSysObjects");
    std::vector<std::string> names;
    for (const auto& r : objects["rows"]) {
        names.push_back(r[2]);
    }
    // The 2 stands for the system tables, so the catalog may hold nothing beyond them and the
    // described tables and queries.
    EXPECT_EQ(names.size(), 2 + sDescription["tables"].size() + sDescription["queries"].size());
    EXPECT_EQ(names.back(), "qryMakeCopy");
    // The query ids of MSysObjects are those of MSysQueries.ObjectId.
    std::set<long long> queryIds;
    for (const auto& r : objects["rows"]) {
        // Column 3 is the object type, and 5 marks a query.
        if (r[3] == 5) {
            queryIds.insert(r[0].get<long long>());
        }
    }
    std::set<long long> used;
    for (const auto& r : Table("MSysQueries")["rows"]) {
        used.insert(r[0].get<long long>());
    }
    // Sets, because one query has many definition rows with the same id. Equality works both ways:
    // a query without rows fails, and so do rows that belong to no query.
    EXPECT_EQ(used, queryIds);
}

}  // namespace
}  // namespace morvane::testkit
