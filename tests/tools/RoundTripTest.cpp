// Files written by the writer, read back through libmdb.
#include "LibmdbDump.h"
#include "WriterFixture.h"

#include <gtest/gtest.h>

#include <mdbtools.h>

#include <algorithm>

namespace morvane::testkit {
namespace {

// Checks that libmdb reads back what the writer put into the fixture database. The suite reads the
// file into sDump once before its first test, and the tests compare parts of that dump with
// literal values or with the functions that filled the fixture (LongValueCases, Pattern,
// WideValue). They leave the dump unchanged, so their order does not matter. Table finds a table
// in the dump by name, and QueryRows joins two system tables to collect the rows of one saved
// query. The last test leaves the dump aside and compares the bytes of two written files.
class RoundTripTest : public ::testing::Test {
protected:
    // FixturePath writes the database on its first call, so this line may create the file as well
    // as read it. The suite owns the dump through the raw pointer until TearDownTestSuite.
    static void SetUpTestSuite() { sDump = new MdbFileDump(ReadWithLibmdb(FixturePath())); }
    static void TearDownTestSuite() {
        delete sDump;
        // Keeps the static pointer from dangling once the dump is freed, for instance between the
        // rounds of a repeated run.
        sDump = nullptr;
    }
    // The reference points into sDump and is good until the suite is torn down. An unknown name
    // records a failure without ending the test and gives an empty table, so a test that loops
    // over rows asserts their number before it indexes them.
    static const MdbTableDump& Table(const std::string& name) {
        const auto it = sDump->tables.find(name);
        if (it == sDump->tables.end()) {
            // Static, because the caller receives a reference that must outlive this call.
            static const MdbTableDump none;
            ADD_FAILURE() << "libmdb does not see table " << name;
            return none;
        }
        return it->second;
    }
    static inline MdbFileDump* sDump = nullptr;
};

TEST_F(RoundTripTest, CatalogListsTablesAndQueriesInDescriptionOrder) {
    ASSERT_TRUE(sDump->opened);
    std::vector<std::string> names;
    std::vector<int> types;
    for (const auto& o : sDump->catalog) {
        names.push_back(o.name);
        types.push_back(o.type);
    }
    // Compared as a sequence, not as a set: the two system tables come first, then the tables,
    // then the queries. The types below follow the same positions, 1 for the eight tables and 5
    // for the four queries.
    const std::vector<std::string> expected = {"MSysObjects",   "MSysQueries",   "tblEveryType", "tblEmpty",
                                               "Prefixless",    "tblLongValues", "tblManyRows",  "tblWide",
                                               "qryEveryThing", "qryAllFields",  "qryDeleteOld", "qryMakeCopy"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(types, (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1, 5, 5, 5, 5}));
}

TEST_F(RoundTripTest, SystemTablesAreFlaggedAndUserTablesAreNot) {
    for (const auto& o : sDump->catalog) {
        // Either bit of the mask marks a system table. The cast makes the test work on unsigned
        // bits: a flags value with only the top bit set is negative as a 32-bit int, yet still
        // gives a nonzero result here.
        const bool system = (static_cast<unsigned>(o.flags) & 0x80000002u) != 0;
        // rfind with position 0 can match only at the start, so this is a prefix test. Comparing
        // the two bools catches both an MSys table without the flag and a user table or query that
        // has it.
        EXPECT_EQ(system, o.name.rfind("MSys", 0) == 0) << o.name;
    }
}

TEST_F(RoundTripTest, QueryFlagsCarryTheQueryType) {
    // The whole flags value is compared, so a stray extra bit fails too. Both select queries carry
    // 0, the delete query 32 and the make-table query 80.
    const std::vector<std::pair<std::string, int>> cases = {
        {"qryEveryThing", 0}, {"qryAllFields", 0}, {"qryDeleteOld", 32}, {"qryMakeCopy", 80}};
    for (const auto& [name, flags] : cases) {
        const auto it = std::find_if(sDump->catalog.begin(), sDump->catalog.end(),
                                     [&](const MdbObject& o) { return o.name == name; });
        // Must be fatal, because the next line dereferences the iterator.
        ASSERT_NE(it, sDump->catalog.end()) << name;
        EXPECT_EQ(it->flags, flags) << name;
    }
}

TEST_F(RoundTripTest, ColumnsKeepNamesTypesAndSizes) {
    struct Col {
        const char* name;
        int type;
        int size;
    };
    // Order matters, since the loop pairs entries with columns by position. lngId is an AutoNumber
    // but shows the same type and size as the plain Long lngLarge, so this test cannot tell the
    // two apart.
    const Col expected[] = {
        {"lngId", MDB_LONGINT, 4},    {"strName", MDB_TEXT, 80},   {"blnActive", MDB_BOOL, 0},
        {"bytSmall", MDB_BYTE, 1},    {"intMiddle", MDB_INT, 2},   {"lngLarge", MDB_LONGINT, 4},
        {"sngRatio", MDB_FLOAT, 4},   {"dblValue", MDB_DOUBLE, 8}, {"curPrice", MDB_MONEY, 8},
        {"dtmWhen", MDB_DATETIME, 8}, {"memNote", MDB_MEMO, 0},
    };
    // libmdb gives a Yes/No column the size 0: its value lives in the null mask.
    const auto& t = Table("tblEveryType");
    ASSERT_EQ(t.columns.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(t.columns[i].name, expected[i].name);
        EXPECT_EQ(t.columns[i].type, expected[i].type) << expected[i].name;
        EXPECT_EQ(t.columns[i].size, expected[i].size) << expected[i].name;
    }
}

TEST_F(RoundTripTest, RowsKeepValuesNullsAndNonAsciiText) {
    // AutoNumber fills 1, 2; an explicit 10 moves it on to 11. Null and "" both read as "".
    const std::vector<std::vector<std::string>> expected = {
        {"1", "Red", "1", "255", "-32768", "2147483647", "0.5", "1234.5", "-12.3456", "2024-02-29 23:59:58",
         "short note"},
        {"2", "Grün €uro ΑΩ", "0", "", "", "-2147483648", "", "", "", "1899-12-30 00:00:00", "Ünïcödé ✓ text"},
        {"10", "", "0", "", "", "", "", "", "", "", ""},
        {"11", "", "1", "", "", "", "", "", "", "", ""},
    };
    // Compares row order, column order and each cell's text at once. The values sit on edges: 255,
    // -32768 and the two ends of a 32-bit Long, and a date whose stored number is zero
    // (1899-12-30), which must not turn into a Null. A Yes/No column holds no Null, so the row
    // with id 10 reads "0" there.
    EXPECT_EQ(Table("tblEveryType").rows, expected);
    EXPECT_TRUE(Table("tblEmpty").rows.empty());
    EXPECT_EQ(Table("Prefixless").rows, (std::vector<std::vector<std::string>>{{"1"}, {"2"}, {"3"}}));
}

TEST_F(RoundTripTest, TableAndColumnPropertiesAreStored) {
    // Columns are picked by their position in the table: 0 is lngId, 1 strName, 2 blnActive, 8
    // curPrice and 10 memNote. A property that is absent makes at() throw, which GoogleTest
    // reports as a failure of this test.
    const auto& t = Table("tblEveryType");
    EXPECT_EQ(t.props.at("Description"), "One column of every type");
    EXPECT_EQ(t.props.at("Caption"), "Every type");
    // Only the presence of the property is checked, not its value.
    EXPECT_TRUE(t.props.count("Hidden"));
    EXPECT_EQ(t.columns[0].props.at("Description"), "TYPEID");
    EXPECT_EQ(t.columns[0].props.at("DecimalPlaces"), "0");
    EXPECT_EQ(t.columns[1].props.at("Description"), "TYPENAME");
    EXPECT_EQ(t.columns[1].props.at("Caption"), "Name");
    EXPECT_EQ(t.columns[8].props.at("Format"), "Currency");
    EXPECT_TRUE(t.columns[2].props.empty()) << "a column without properties gets none";
    EXPECT_EQ(t.columns[10].props.at("Description"), "Long text");
    EXPECT_EQ(Table("Prefixless").props.at("Description"), "No prefix");
    EXPECT_TRUE(Table("tblEmpty").props.empty());
    const auto q = std::find_if(sDump->catalog.begin(), sDump->catalog.end(),
                                [](const MdbObject& o) { return o.name == "qryEveryThing"; });
    ASSERT_NE(q, sDump->catalog.end());
    EXPECT_EQ(q->description, "A select with every part");
}

TEST_F(RoundTripTest, LongValuesSurviveEachStoredForm) {
    const auto& t = Table("tblLongValues");
    const auto& cases = LongValueCases();
    ASSERT_EQ(t.rows.size(), cases.size());
    // Row i belongs to case i because FixtureDescription adds one row per case in the same order.
    // Pattern rebuilds the expected text: with ten letters it picks indexes 0, 7, 4, 1, 8, 5, 2,
    // 9, 6, 3 and then starts the next ten at 1, so even a lost block of ten characters changes
    // what follows.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(t.rows[i][0], cases[i].key);
        EXPECT_EQ(t.rows[i][1], Pattern(cases[i].alphabet, cases[i].chars)) << cases[i].key << ": " << cases[i].shows;
    }
}

TEST_F(RoundTripTest, ManyRowsSpanPagesInOrder) {
    const auto& t = Table("tblManyRows");
    ASSERT_EQ(t.rows.size(), static_cast<std::size_t>(kManyRows));
    for (int i = 0; i < kManyRows; ++i) {
        // Each row carries its own number, so a lost, doubled or swapped row shows at once. ASSERT
        // stops at the first mismatch, where a shift by one row would otherwise report nearly all
        // that follow.
        ASSERT_EQ(t.rows[static_cast<std::size_t>(i)],
                  (std::vector<std::string>{std::to_string(i), "n" + std::to_string(i)}))
            << i;
    }
}

TEST_F(RoundTripTest, TableBeyond512PagesIsFoundThroughItsUsageMap) {
    const auto& t = Table("tblWide");
    ASSERT_EQ(t.rows.size(), static_cast<std::size_t>(kWideRows));
    // Samples rows 0, 37, 74 and so on up to 592, which is 17 rows of 7 values. WideValue puts row
    // and column into the text, so a value from the wrong page cannot match.
    for (int r = 0; r < kWideRows; r += 37) {
        for (int c = 0; c < 7; ++c) {
            ASSERT_EQ(t.rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)], WideValue(r, c))
                << r << "/" << c;
        }
    }
    // The stride above ends at row 592, so the last row, 599, is checked on its own.
    EXPECT_EQ(t.rows.back()[6], WideValue(kWideRows - 1, 6));
}

// MSysQueries rows of one query, as (attribute, name1, name2, expression, flag).
std::vector<std::vector<std::string>> QueryRows(const MdbFileDump& dump, const std::string& name) {
    std::string id;
    // Column 0 of MSysObjects is the object's id and column 2 its name. A name that is not found
    // leaves id empty, and if a name occurred twice the last row would win.
    for (const auto& r : dump.tables.at("MSysObjects").rows) {
        if (r[2] == name) {
            id = r[0];
        }
    }
    std::vector<std::vector<std::string>> rows;
    for (const auto& r : dump.tables.at("MSysQueries").rows) {
        if (r[0] == id) {
            // Keeps the stored order, so the callers check the sequence too. The id in column 0 is
            // dropped as it is the same for the whole result, and column 2 is left out of the
            // comparison.
            rows.push_back({r[1], r[3], r[4], r[5], r[6]});
        }
    }
    return rows;
}

TEST_F(RoundTripTest, SavedQueriesAreStoredAsTheirDefinitionRows) {
    // QueryRows reads this table with at(), which would throw if it were absent.
    ASSERT_TRUE(sDump->tables.count("MSysQueries"));
    // The first cell tells which part of the query a row holds: 2 a parameter, 5 a source table, 6
    // an output field, 7 a join, 8 the WHERE condition, 9 a grouping, 10 the HAVING condition, 11
    // a sort key. The stored order is not numeric, as row 3 stands before the rows with 2.
    const std::vector<std::vector<std::string>> everything = {
        {"0", "", "", "", "0"},
        {"1", "", "", "", "1"},
        {"3", "", "", "", "2"},
        {"2", "Start Date", "", "", "8"},
        {"2", "pMin", "", "", "4"},
        {"5", "tblEveryType", "", "", ""},
        {"5", "tblEveryType", "T2", "", ""},
        {"6", "", "", "tblEveryType.lngId", "0"},
        {"6", "strOther", "", "T2.strName", "0"},
        {"6", "lngCount", "", "Count(*)", "0"},
        {"7", "tblEveryType", "T2", "tblEveryType.lngId = T2.lngId", "2"},
        {"8", "", "", "tblEveryType.dtmWhen>=[Start Date] AND tblEveryType.lngLarge>[pMin]", ""},
        {"9", "", "", "tblEveryType.lngId", "0"},
        {"9", "", "", "T2.strName", "0"},
        {"10", "", "", "Count(*)>1", ""},
        {"11", "D", "", "T2.strName", ""},
        {"11", "", "", "tblEveryType.lngId", ""},
        {"255", "", "", "", ""},
    };
    EXPECT_EQ(QueryRows(*sDump, "qryEveryThing"), everything);
    const std::vector<std::vector<std::string>> allFields = {{"0", "", "", "", "0"},
                                                             {"1", "", "", "", "1"},
                                                             {"3", "5", "", "", "17"},
                                                             {"5", "tblEveryType", "", "", ""},
                                                             {"255", "", "", "", ""}};
    EXPECT_EQ(QueryRows(*sDump, "qryAllFields"), allFields);
    const auto makeCopy = QueryRows(*sDump, "qryMakeCopy");
    ASSERT_GE(makeCopy.size(), 2u);
    // The row with attribute 1 tells the kind of query in its last cell: 1 for the selects above,
    // 2 here with the target table as name1, 5 for the delete query. These numbers differ from the
    // catalog flags of the same queries.
    EXPECT_EQ(makeCopy[1], (std::vector<std::string>{"1", "tblCopy", "", "", "2"}));
    EXPECT_EQ(QueryRows(*sDump, "qryDeleteOld")[1], (std::vector<std::string>{"1", "", "", "", "5"}));
}

TEST_F(RoundTripTest, EqualDescriptionsGiveEqualFiles) {
    // Needs its own file name, or it would overwrite the fixture and compare a file with itself.
    const auto again = WriteDatabase(FixtureDescription(), "fixture-again.mdb");
    // A clock time or random value that reached the file would break this equality. EXPECT_TRUE on
    // the comparison keeps a mismatch from printing both binary files in full.
    EXPECT_TRUE(ReadText(FixturePath()) == ReadText(again));
}

}  // namespace
}  // namespace morvane::testkit
