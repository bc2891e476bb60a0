// Mutants of the fixtures through the decoder alone: each gives data or the decoder's one
// error type, with a text; nothing else escapes (an out-of-range view or a failed allocation
// would), and nothing reads outside the buffer (the sanitizer and fuzz builds check that).

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "Mutants.h"
#include "Snapshot.h"

namespace morvane::decodertest {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Seeds() {
    std::vector<std::string> out;
    for (const char* dir : {MORVANE_ACCESS_FIXTURES, MORVANE_E2E_FIXTURES}) {
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
             ++it) {
            const auto ext = it->path().extension();
            if (it->is_regular_file() && (ext == ".mdb" || ext == ".accdb")) out.push_back(it->path().string());
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(JetDecoderMutants, EveryMutantGivesDataOrANamedError) {
    std::vector<std::string> seeds;
    for (const auto& path : Seeds()) seeds.push_back(ReadWholeFile(path));
    ASSERT_GE(seeds.size(), 25u);
    std::mt19937 rng(20260515);
    constexpr int kMutants = 2000;
    int whole = 0, failedOpen = 0, failedTables = 0;
    for (int i = 0; i < kMutants; ++i) {
        const std::string m = Mutate(seeds[i % seeds.size()], rng);
        Snapshot s;
        ASSERT_NO_THROW(s = ThroughDecoder(m)) << "mutant " << i;
        if (!s.Failure.empty()) {
            ++failedOpen;
            EXPECT_GT(s.Failure.size(), 3u);
            continue;
        }
        bool anyFailed = false;
        for (const auto& t : s.Tables) {
            if (t.Failure.empty()) continue;
            anyFailed = true;
            EXPECT_GT(t.Failure.size(), 3u);
            for (const auto& row : t.Rows) EXPECT_EQ(row.size(), t.Columns.size());
        }
        (anyFailed ? failedTables : whole)++;
    }
    std::printf("mutants: %d read whole, %d with a table error, %d refused or catalog error\n", whole, failedTables,
                failedOpen);
    // The mutations are meant to hit structures: most must be noticed.
    EXPECT_GT(failedOpen + failedTables, kMutants / 4);
}

}  // namespace
}  // namespace morvane::decodertest
