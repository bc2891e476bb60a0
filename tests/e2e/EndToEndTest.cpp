// The generator over real files: fixtures written by morvane-mkdb at build time, read through
// the Jet schema source (our own decoder, in this process), and the two modules compared whole
// with the expected files in golden/<case>/ (line 16, the generation time, aside).
#include "generator/CDbMorvane.h"
#include "jet/engine/JetSchemaEngine.h"
#include "support/GoldenText.h"
#include "support/HostDoubles.h"
#include "text/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace morvane {
namespace {

namespace fs = std::filesystem;

// One case: the name of a description in cases/ (its fixture is <name>.mdb of this folder's
// build), or "example", the bundled example database. README.md says what each case shows.
struct EndToEndCase {
    std::string name;
    fs::path database;
};

// Every description in cases/, in name order, and the example database.
std::vector<EndToEndCase> FindCases() {
    std::vector<EndToEndCase> cases;
    for (const auto& entry : fs::directory_iterator(MORVANE_E2E_CASES)) {
        if (entry.path().extension() != ".json") continue;
        const std::string name = entry.path().stem().string();
        cases.push_back({name, fs::path(MORVANE_E2E_FIXTURES) / (name + ".mdb")});
    }
    std::sort(cases.begin(), cases.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    cases.push_back({"example", fs::path(MORVANE_EXAMPLE_MDB)});
    return cases;
}

void PrintTo(const EndToEndCase& vCase, std::ostream* os) { *os << vCase.name; }

class EndToEndTest : public ::testing::TestWithParam<EndToEndCase> {};

TEST_P(EndToEndTest, ModulesMatchTheExpectedFiles) {
    const auto& c = GetParam();
    const fs::path& database = c.database;
    ASSERT_TRUE(fs::exists(database)) << database << " is built by the normal build";
    const fs::path out = fs::path(MORVANE_BINARY_DIR) / "test-scratch" / "e2e" / c.name;
    fs::remove_all(out);
    fs::create_directories(out);

    MorvaneServices services;
    services.Engine = std::make_shared<JetSchemaEngine>();
    services.Clock = std::make_shared<testkit::FixedClock>(u"01/02/24", u"03:04:05");
    CDbMorvane generator(std::move(services));
    ASSERT_TRUE(generator.Init(Utf8ToText(database.string()), Utf8ToText((out / "modDbTblDefs.bas").string()),
                               Utf8ToText((out / "modDbQryDefs.bas").string()), false))
        << "cannot open " << database;
    generator.Run();
    EXPECT_EQ(generator.LastRunError(), 0);

    const fs::path golden = fs::path(MORVANE_E2E_GOLDEN) / c.name;
    const bool update = testkit::UpdateGoldenRequested();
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
        EXPECT_TRUE(diff.empty()) << c.name << " (see README.md): " << module << " differs from " << golden / module
                                  << "\n"
                                  << diff << "written: " << out / module
                                  << "\nto accept the written files: " << testkit::kUpdateGoldenVariable << "=1 "
                                  << "<build>/bin/e2e_tests --gtest_filter='*" << c.name << "*'";
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, EndToEndTest, ::testing::ValuesIn(FindCases()),
                         [](const ::testing::TestParamInfo<EndToEndCase>& info) { return info.param.name; });

}  // namespace
}  // namespace morvane
