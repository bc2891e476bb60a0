// The benchmark generator at a small scale, read back through libmdb.
#include "LibmdbDump.h"
#include "SyntheticDescription.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

namespace morvane::testkit {
namespace {

// Generates a synthetic database at scale 8, writes it to the scratch folder and checks the libmdb
// dump for object counts, one sample table and the number of query parts.
TEST(SyntheticTest, SmallScaleHasTheShapeOfTheLargeOne) {
    const auto db = jetwriter::SyntheticDescription(8);
    const auto path = ScratchDir() / "synthetic.mdb";
    jetwriter::JetWriter::WriteFile(db, path);
    const auto dump = ReadWithLibmdb(path.string());
    ASSERT_TRUE(dump.opened);
    int tables = 0;
    int queries = 0;
    for (const auto& o : dump.catalog) {
        // Adds the condition as 0 or 1. System tables are of type 1 as well, so the prefix test
        // keeps them out.
        tables += o.type == 1 && o.name.rfind("MSys", 0) != 0;
        queries += o.type == 5;
    }
    EXPECT_EQ(tables, 8);
    EXPECT_EQ(queries, 8);
    const auto& typeTable = dump.tables.at("tblSynthType0004");
    EXPECT_EQ(typeTable.columns.size(), 30u);
    // Fatal, as row 999 is indexed next; its id is 1000 because the ids start at 1.
    ASSERT_EQ(typeTable.rows.size(), 1000u);
    EXPECT_EQ(typeTable.rows[999][0], "1000");
    EXPECT_EQ(typeTable.rows[999][1], "Value1000");
    EXPECT_EQ(typeTable.props.at("Description"), "TypeTable of synthetic values");
    EXPECT_EQ(typeTable.columns[0].props.at("Description"), "TYPEID");
    EXPECT_EQ(typeTable.columns[1].props.at("Description"), "TYPENAME");
    std::size_t fields = 0;
    std::size_t params = 0;
    for (const auto& r : dump.tables.at("MSysQueries").rows) {
        // Counts definition rows by attribute, 6 for an output field and 2 for a parameter: 15
        // fields and 2 parameters for each of 8 queries give 120 and 16.
        fields += r[1] == "6";
        params += r[1] == "2";
    }
    EXPECT_EQ(fields, 8u * 15u);
    EXPECT_EQ(params, 8u * 2u);
}

}  // namespace
}  // namespace morvane::testkit
