// The generator over real files: fixtures written by morvane-mkdb at build time, read through
// the Jet schema source and its reader process, and the two modules compared whole with the
// expected files in golden/<case>/ (line 16, the generation time, aside).
#include "generator/CDbMorvane.h"
#include "jet/JetSchemaEngine.h"
#include "support/GoldenText.h"
#include "support/HostDoubles.h"
#include "text/Text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace morvane {
namespace {

namespace fs = std::filesystem;

struct EndToEndCase {
    const char* name;
    const char* database; // a fixture of this folder's build, or the example database
    const char* shows;
};

const EndToEndCase kCases[] = {
    {"table_order", "table_order.mdb",
     "tables in the engine's name order, whatever the stored order; stems of long names made unique in that order"},
    {"properties_order", "properties_order.mdb",
     "type tables found from stored table and field properties, in their stored order"},
    {"records_order", "records_order.mdb",
     "enumeration members in the stored order of the records, across pages and reader batches"},
    {"long_text", "long_text.mdb",
     "member names from memo values inline, on a long-value page and in a chain; long names past column 60"},
    {"nulls", "nulls.mdb", "Null and empty ids and names in type tables"},
    {"queries", "queries.mdb",
     "query fields and parameters rebuilt from saved definitions: joins, aliases, *, expressions, implicit parameters"},
    {"example", "example.mdb", "the bundled example database of the README's run command"},
};

void PrintTo(const EndToEndCase& vCase, std::ostream* os) { *os << vCase.name; }

class EndToEndTest : public ::testing::TestWithParam<EndToEndCase> {};

TEST_P(EndToEndTest, ModulesMatchTheExpectedFiles)
{
    const auto& c = GetParam();
    const fs::path database = std::string(c.name) == "example" ? fs::path(MORVANE_EXAMPLE_MDB)
                                                                : fs::path(MORVANE_E2E_FIXTURES) / c.database;
    ASSERT_TRUE(fs::exists(database)) << database << " is built by the normal build";
    const fs::path out = fs::path(MORVANE_BINARY_DIR) / "test-scratch" / "e2e" / c.name;
    fs::remove_all(out);
    fs::create_directories(out);

    MorvaneServices services;
    JetEngineOptions options;
    options.ReaderPath = Utf8ToText(MORVANE_JET_READER);
    services.Engine = std::make_shared<JetSchemaEngine>(options);
    services.Clock = std::make_shared<testkit::FixedClock>(u"01/02/24", u"03:04:05");
    CDbMorvane generator(std::move(services));
    ASSERT_TRUE(generator.Init(Utf8ToText(database.string()), Utf8ToText((out / "modDbTblDefs.bas").string()),
                               Utf8ToText((out / "modDbQryDefs.bas").string()), false))
        << "cannot open " << database;
    generator.Run();
    EXPECT_EQ(generator.LastRunError(), 0);

    const fs::path golden = fs::path(MORVANE_E2E_GOLDEN) / c.name;
    const bool update = std::getenv("MORVANE_UPDATE_GOLDEN") != nullptr;
    for (const char* module : {"modDbTblDefs.bas", "modDbQryDefs.bas"}) {
        const auto written = testkit::ReadFileBytes((out / module).string());
        if (update) {
            fs::create_directories(golden);
            std::ofstream(golden / module, std::ios::binary) << written;
            continue;
        }
        ASSERT_TRUE(fs::exists(golden / module)) << golden / module << " is missing";
        // Line 16 is the generation time.
        const auto diff = testkit::LineDifferences(testkit::ReadFileBytes((golden / module).string()), written, 40, 15);
        EXPECT_TRUE(diff.empty()) << c.name << " (" << c.shows << "): " << module << " differs from " << golden / module
                                  << "\n" << diff << "written: " << out / module
                                  << "\nto accept the written files: MORVANE_UPDATE_GOLDEN=1 "
                                  << "<build>/bin/e2e_tests --gtest_filter='*" << c.name << "*'";
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, EndToEndTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<EndToEndCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace morvane
