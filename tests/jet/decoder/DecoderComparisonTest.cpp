// The decoder against libmdb on every file we have: the shared Access fixtures and the
// project's own (written by morvane-mkdb). Both sides answer what the reader sends: the
// catalog, every table's columns and every row's values, long values included.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Snapshot.h"
#include "jet/decoder/JetCatalog.h"
#include "support/TempDir.h"
#include "support/SharedFixtures.h"

namespace morvane::decodertest {
namespace {

namespace fs = std::filesystem;

void AddDatabases(const fs::path& dir, std::vector<std::string>& out) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator(); ++it) {
        const auto ext = it->path().extension();
        if (it->is_regular_file() && (ext == ".mdb" || ext == ".accdb")) out.push_back(it->path().string());
    }
}

// The descriptions of the writer's own tests, written to databases for this run.
void AddWrittenDescriptions(const testkit::TempDir& dir, std::vector<std::string>& out) {
    for (const auto& entry : fs::directory_iterator(MORVANE_TOOLS_TEST_DATA)) {
        if (entry.path().extension() != ".json") continue;
        const std::string mdb = dir.NativePath(entry.path().stem().string() + ".mdb");
        const std::string cmd = std::string("'") + MORVANE_MKDB + "' '" + entry.path().string() + "' '" + mdb + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        out.push_back(mdb);
    }
}

TEST(JetDecoderComparison, EveryFixtureReadsAsLibmdbReadsIt) {
    MORVANE_NEEDS_ACCESS_FIXTURES();
    testkit::TempDir written;
    std::vector<std::string> files;
    AddDatabases(MORVANE_ACCESS_FIXTURES, files);
    AddDatabases(MORVANE_E2E_FIXTURES, files);
    files.push_back(MORVANE_EXAMPLE_MDB);
    AddWrittenDescriptions(written, files);
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 30u);

    std::size_t rows = 0, tables = 0;
    std::vector<std::string> known;
    for (const auto& path : files) {
        SCOPED_TRACE(path);
        const std::string bytes = ReadWholeFile(path);
        ASSERT_FALSE(bytes.empty());
        const Snapshot libmdb = ThroughLibmdb(bytes);
        const Snapshot own = ThroughDecoder(bytes);
        std::vector<std::string> here;
        const auto diffs = Differences(libmdb, own, &here);
        for (const auto& k : here) known.push_back(fs::path(path).filename().string() + ": " + k);
        std::string text;
        for (const auto& d : diffs) text += "  " + d + "\n";
        EXPECT_TRUE(diffs.empty()) << text;
        for (const auto& t : own.Tables) {
            EXPECT_EQ(t.Failure, "") << t.Name;
            rows += t.Rows.size();
        }
        tables += own.Tables.size();
        // The refused ones are refused for their own reason, not as damage.
        if (!own.Failure.empty()) {
            EXPECT_NE(own.Failure.substr(0, 2), "4:") << own.Failure;
        }
    }
    std::printf("compared %zu files, %zu tables, %zu rows; where libmdb is wrong:\n", files.size(), tables, rows);
    for (const auto& k : known) std::printf("  %s\n", k.c_str());
}

}  // namespace
}  // namespace morvane::decodertest

namespace morvane::decodertest {
namespace {

TEST(JetDecoderCatalog, TablesByNameAsTheCatalogListsThem) {
    MORVANE_NEEDS_ACCESS_FIXTURES();
    const jetdecoder::JetFile file(
        ReadWholeFile(std::string(MORVANE_ACCESS_FIXTURES) + "/jackcess/queryTestV2000.mdb"));
    const Snapshot s =
        ThroughDecoder(ReadWholeFile(std::string(MORVANE_ACCESS_FIXTURES) + "/jackcess/queryTestV2000.mdb"));
    ASSERT_FALSE(s.Tables.empty());
    for (const auto& e : s.Catalog) {
        if (e.Type != 1) continue;
        EXPECT_EQ(jetdecoder::FindTablePage(file, e.Name), static_cast<std::uint32_t>(e.Id) & 0xFFFFFF) << e.Name;
    }
    const auto table1 = jetdecoder::ReadTableDefByName(file, "TABLE1");  // letter case ignored
    ASSERT_TRUE(table1.has_value());
    EXPECT_FALSE(table1->Columns.empty());
    EXPECT_FALSE(jetdecoder::FindTablePage(file, "NoSuchTable").has_value());
    EXPECT_FALSE(jetdecoder::FindTablePage(file, "SelectQuery").has_value());  // a query, not a table
}

}  // namespace
}  // namespace morvane::decodertest
