// libmdb and mdb-reader read every bundled description's file alike: the example database,
// the end-to-end fixtures and the writer's own fixture.
#include "LibmdbDump.h"
#include "MdbReaderDump.h"
#include "WriterFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace morvane::testkit {
namespace {

using Json = nlohmann::ordered_json;

// The Jet type number is the index, so the order of the names is fixed: type 10 gives "text".
// Index 0 is only a filler, and numbers outside 1 to 12 also give "?".
const char* ReaderTypeName(int vJetType) {
    static const char* names[] = {"?",      "boolean",  "byte",   "integer", "long", "currency", "float",
                                  "double", "datetime", "binary", "text",    "ole",  "memo"};
    return vJetType >= 1 && vJetType <= 12 ? names[vJetType] : "?";
}

// A decimal text in 1/10000.
long long Scaled(const std::string& s) {
    // Comparing whole ten-thousandths makes "12.5" and "12.5000" equal, both 125000. Rounding
    // removes the small error of the binary fraction.
    const double v = std::strtod(s.c_str(), nullptr);
    return std::llround(v * 10000.0);
}

// Compares one value as libmdb gives it (text) with the same value from mdb-reader (JSON).
::testing::AssertionResult SameValue(int vType, const std::string& vLibmdb, const Json& vReader) {
    const auto differ = [&] {
        return ::testing::AssertionFailure() << "libmdb \"" << vLibmdb << "\", mdb-reader " << vReader.dump();
    };
    // Handled before the switch because get<> throws on a JSON null.
    if (vReader.is_null()) {
        return vLibmdb.empty() ? ::testing::AssertionSuccess() : differ();  // libmdb reads Null as ""
    }
    switch (vType) {
    case 1: return vLibmdb == (vReader.get<bool>() ? "1" : "0") ? ::testing::AssertionSuccess() : differ();
    case 5: return Scaled(vLibmdb) == Scaled(vReader.get<std::string>()) ? ::testing::AssertionSuccess() : differ();
    case 6:
    case 7: {
        const double a = std::strtod(vLibmdb.c_str(), nullptr);
        const double b = vReader.get<double>();
        // The tolerance is relative for values above 1 and absolute below: 2000000 may differ by
        // 2, and 0.5 by 0.000001. Without the lower bound of 1, values near zero would have to
        // match almost exactly.
        return std::fabs(a - b) <= 1e-6 * std::max(1.0, std::fabs(b)) ? ::testing::AssertionSuccess() : differ();
    }
    case 8: {
        // The first 19 characters of an ISO time run to the seconds, so "2024-03-05T10:20:30.000Z"
        // loses its fraction and zone. Turning the "T" at index 10 into a space gives the form
        // libmdb was told to print.
        auto iso = vReader.get<std::string>().substr(0, 19);
        iso[10] = ' ';
        return vLibmdb == iso ? ::testing::AssertionSuccess() : differ();
    }
    case 10:
    case 12: return vLibmdb == vReader.get<std::string>() ? ::testing::AssertionSuccess() : differ();
    case 9:
    case 11: return ::testing::AssertionSuccess();  // binary: the readers print it differently
    // Whole numbers: their JSON form is just the digits, as in libmdb's text.
    default: return vLibmdb == vReader.dump() ? ::testing::AssertionSuccess() : differ();
    }
}

// The name labels failures and becomes part of the database's file name, so it should be unique
// and fit for a file name.
struct Bundled {
    const char* name;
    const char* path;  // relative to the source folder
};

const Bundled kBundled[] = {
    {"example", "examples/example.json"},
    {"table_order", "tests/e2e/cases/table_order.json"},
    {"properties_order", "tests/e2e/cases/properties_order.json"},
    {"records_order", "tests/e2e/cases/records_order.json"},
    {"long_text", "tests/e2e/cases/long_text.json"},
    {"nulls", "tests/e2e/cases/nulls.json"},
    {"queries", "tests/e2e/cases/queries.json"},
};

void CompareReaders(const std::string& vName, const std::string& vPath) {
    SCOPED_TRACE(vName);
    Json reader;
    std::string whyNot;
    if (!DumpWithMdbReader(vPath, reader, whyNot)) {
        // DumpWithMdbReader returns false both for an absent package and for a failed run. Looking
        // for the package again tells them apart: absent skips, failed is an error.
        if (std::filesystem::exists(MdbCheckDir() / "node_modules" / "mdb-reader")) {
            FAIL() << whyNot;
        }
        GTEST_SKIP() << whyNot;
    }
    const auto libmdb = ReadWithLibmdb(vPath);
    ASSERT_TRUE(libmdb.opened);
    std::vector<std::string> libmdbTables;
    // The catalog also lists queries and other objects; type 1 is a table. System tables stay in,
    // since the mdb-reader dump is asked for them too.
    for (const auto& o : libmdb.catalog) {
        if (o.type == 1) {
            libmdbTables.push_back(o.name);
        }
    }
    std::vector<std::string> readerTables;
    for (const auto& t : reader["tables"]) {
        readerTables.push_back(t["name"]);
    }
    // Compares the order as well as the names.
    ASSERT_EQ(libmdbTables, readerTables);
    for (const auto& rt : reader["tables"]) {
        // at() throws if libmdb listed the table but could not read its definition, so such a
        // table fails the test instead of passing unseen.
        const auto& lt = libmdb.tables.at(rt["name"].get<std::string>());
        SCOPED_TRACE(lt.name);
        // The counts are asserted, here and for the rows, because the loops after them use
        // libmdb's count to index the JSON arrays.
        ASSERT_EQ(lt.columns.size(), rt["columns"].size());
        for (std::size_t c = 0; c < lt.columns.size(); ++c) {
            EXPECT_EQ(lt.columns[c].name, rt["columns"][c]["name"]);
            EXPECT_EQ(ReaderTypeName(lt.columns[c].type), rt["columns"][c]["type"]) << lt.columns[c].name;
        }
        ASSERT_EQ(lt.rows.size(), rt["rows"].size());
        EXPECT_EQ(rt["rowCount"], rt["rows"].size());
        for (std::size_t r = 0; r < lt.rows.size(); ++r) {
            for (std::size_t c = 0; c < lt.columns.size(); ++c) {
                EXPECT_TRUE(SameValue(lt.columns[c].type, lt.rows[r][c], rt["rows"][r][c]))
                    << "row " << (r + 1) << ", column " << lt.columns[c].name;
            }
        }
    }
}

TEST(ReadersAgreeTest, OnTheWritersFixture) { CompareReaders("fixture", FixturePath()); }

// 200 columns with long names: the table definition spans five pages.
TEST(ReadersAgreeTest, OnATableDefinitionOfSeveralPages) {
    Json table = {
        {"name", "tblManyColumns"}, {"properties", {{"Description", "200 columns"}}}, {"columns", Json::array()}};
    // One Memo column sits among the Text columns, so a column of another type has to keep its
    // place in the long definition.
    for (int c = 0; c < 200; ++c) {
        table["columns"].push_back(
            c == 5 ? Json{{"name", "memNotes"}, {"type", "Memo"}}
                   : Json{{"name", "strAColumnWithALongerName" + std::to_string(c)}, {"type", "Text"}, {"size", 20}});
    }
    for (int r = 0; r < 5; ++r) {
        Json row = Json::array();
        for (int c = 0; c < 200; ++c) {
            row.push_back("v" + std::to_string(r) + "_" + std::to_string(c));
        }
        table["rows"].push_back(row);
    }
    // The small second table shows that what follows the long definition can still be found and
    // read.
    const Json d = {
        {"tables", {table, {{"name", "tblAfter"}, {"columns", {{{"name", "x"}, {"type", "Long"}}}}, {"rows", {{1}}}}}}};
    const auto path = WriteDatabase(d, "many-columns.mdb");
    // These checks use libmdb alone and come before CompareReaders, so they hold even where
    // mdb-reader is not installed and the comparison is skipped.
    const auto libmdb = ReadWithLibmdb(path);
    const auto& t = libmdb.tables.at("tblManyColumns");
    ASSERT_EQ(t.columns.size(), 200u);
    // The last column's name and value can be right only if the definition was followed to its
    // end.
    EXPECT_EQ(t.columns[199].name, "strAColumnWithALongerName199");
    EXPECT_EQ(t.props.at("Description"), "200 columns");
    ASSERT_EQ(t.rows.size(), 5u);
    EXPECT_EQ(t.rows[4][199], "v4_199");
    EXPECT_EQ(t.rows[4][5], "v4_5");
    EXPECT_EQ(libmdb.tables.at("tblAfter").rows, (std::vector<std::vector<std::string>>{{"1"}}));
    CompareReaders("many columns", path);
}

TEST(ReadersAgreeTest, OnEveryBundledDescription) {
    for (const auto& b : kBundled) {
        const auto description = Json::parse(ReadText(std::filesystem::path(MORVANE_SOURCE_DIR) / b.path));
        CompareReaders(b.name, WriteDatabase(description, std::string("bundled-") + b.name + ".mdb"));
    }
}

}  // namespace
}  // namespace morvane::testkit
