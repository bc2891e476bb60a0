// The reader program with --backend=libmdb and with --backend=own, asked what the engine asks
// (ReaderTranscript.h), over every file we have and over the robustness test's corpus of
// damaged fixtures. The answers must be the same byte for byte, but for the rows that libmdb
// reads in another order (Databases of ACE and Jet 4 with rows moved to another page: libmdb
// reads the moved copy where it lies, the decoder where the row's pointer stands, which is the
// row's place in the table).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Databases.h"
#include "FixtureMutants.h"
#include "ReaderTranscript.h"
#include "support/TempDir.h"

namespace morvane::backendtest {
namespace {

constexpr int kWatchdog = 5;

TEST(JetBackends, EveryFileGetsTheSameAnswersFromBothBackends) {
    const testkit::TempDir written;
    const std::vector<std::string> files = EveryDatabase(written);
    ASSERT_GE(files.size(), 30u);
    std::vector<Verdict> verdicts(files.size());
    std::vector<std::string> ownFaults(files.size());
    std::vector<std::size_t> exchanges(files.size());
    InParallel(static_cast<int>(files.size()), [&](int i) {
        const Transcript libmdb = Converse(MORVANE_READER, "libmdb", files[i], kWatchdog);
        const Transcript own = Converse(MORVANE_READER, "own", files[i], kWatchdog);
        verdicts[i] = Compare(libmdb, own);
        ownFaults[i] = own.Fault;
        exchanges[i] = own.Exchanges.size();
    });
    std::size_t total = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i]);
        EXPECT_EQ(ownFaults[i], "");
        EXPECT_TRUE(verdicts[i].Same) << verdicts[i].Detail;
        total += exchanges[i];
        for (const auto& r : verdicts[i].Reordered)
            std::printf("in another order from libmdb: %s: %s\n", std::filesystem::path(files[i]).filename().c_str(),
                        r.c_str());
    }
    std::printf("%zu files, %zu answers compared\n", files.size(), total);
}

// Where the backends may answer a damaged file differently, and which one is right. Any other
// difference fails the test.
struct Known {
    const char* category;
    const char* verdict;
};
constexpr Known kKnownDifferences[] = {
    {"open: libmdb data, own failed NotJet",
     "own: a Jet 4 file cut short inside its 4096-byte header page, or with its signature damaged, "
     "is no database; libmdb opens it and fails later or reads on"},
    {"catalog: libmdb data, own failed Damaged",
     "own: pages past the end of a cut-short file, long values on pages that are not long value pages, "
     "rows and fields outside their row are damage; libmdb reads them as short, empty or foreign data"},
    {"table: libmdb data, own failed Damaged",
     "own: as for the catalog; also usage maps of an unknown type or off their page, and column numbers past "
     "the rows' columns or shared by two columns"},
    {"records: libmdb data, own failed Damaged", "own: as for the catalog"},
    {"catalog: libmdb failed Damaged, own data",
     "own: only the definition's free-space map is damaged, which reading does not use"},
    {"table: libmdb failed Damaged, own data",
     "own: only the table's free-space map lies past the end; reading does not use it, but libmdb reads that "
     "page when it opens the table, so the libmdb backend refuses the table rather than let it read past the end"},
    {"catalog: entries",
     "own: libmdb drops a row without a word when an offset of one of its null fields is damaged, and reads "
     "moved rows where they lie even when the row that points at them is lost"},
    {"records: values", "own: as for the catalog's entries"},
    {"table: column name", "own: a name is as long as its stored length; libmdb cuts it at the first NUL"},
};

const Known* Explained(const std::string& category) {
    for (const auto& k : kKnownDifferences)
        if (category == k.category) return &k;
    return nullptr;
}

// The whole corpus (2,000 mutants, two readers each, a few seconds on two cores);
// MORVANE_JET_MUTANTS=N takes the first N. MORVANE_JET_MUTANTS_DETAIL=1 prints each differing
// mutant with both sides' texts, MORVANE_JET_KEEP_DIFFERING=<dir> keeps their files.
TEST(JetBackends, DamagedFixturesGetTheSameAnswersOrAKnownDifference) {
    const std::vector<std::string> seeds = jettest::ReadMutantSeeds();
    const char* wanted = std::getenv("MORVANE_JET_MUTANTS");
    const int count = wanted ? std::max(1, std::atoi(wanted)) : jettest::kFixtureMutants;
    std::vector<int> ids;
    for (int i = 0; i < count; ++i) ids.push_back(i);

    const testkit::TempDir scratch;
    std::mutex lock;
    std::map<std::string, std::vector<int>> differences;  // category: mutants
    std::map<int, std::string> details;
    std::vector<std::string> ownFaults;
    int same = 0, reordered = 0;
    InParallel(static_cast<int>(ids.size()), [&](int k) {
        const int i = ids[k];
        const std::string path = scratch.NativePath("mutant" + std::to_string(i) + ".mdb");
        {
            const std::string bytes = jettest::FixtureMutant(seeds, i);
            std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        const Transcript libmdb = Converse(MORVANE_READER, "libmdb", path, kWatchdog);
        const Transcript own = Converse(MORVANE_READER, "own", path, kWatchdog);
        const Verdict v = Compare(libmdb, own);
        // MORVANE_JET_KEEP_DIFFERING=<dir> keeps the mutants on which the backends differ.
        if (const char* keep = std::getenv("MORVANE_JET_KEEP_DIFFERING"); keep && !v.Same)
            std::filesystem::copy_file(path, std::string(keep) + "/mutant" + std::to_string(i) + ".mdb",
                                       std::filesystem::copy_options::overwrite_existing);
        std::filesystem::remove(path);
        std::lock_guard<std::mutex> g(lock);
        if (!own.Fault.empty())
            ownFaults.push_back("mutant " + std::to_string(i) + ": " + own.Fault +
                                (own.Said.empty() ? "" : ", saying: " + own.Said));
        if (v.Same) {
            ++same;
            if (!v.Reordered.empty()) ++reordered;
        } else {
            differences[v.Category].push_back(i);
            details[i] = v.Detail;
            // A reader that failed says why, for the one who reads the failure.
            for (const Transcript* t : {&libmdb, &own})
                if (!t->Said.empty())
                    details[i] += "; " + std::string(t == &libmdb ? "libmdb" : "own") + " said: " + t->Said;
        }
    });

    // Our own decoder answers every request of every mutant: no crash, no hang, no runaway.
    for (const auto& f : ownFaults) ADD_FAILURE() << f;
    std::printf("%zu mutants: %d the same (%d with rows in another order), %zu differing:\n", ids.size(), same,
                reordered, ids.size() - same);
    for (auto& [category, list] : differences) {
        std::sort(list.begin(), list.end());
        std::string some;
        for (std::size_t n = 0; n < list.size() && n < 12; ++n) some += " " + std::to_string(list[n]);
        std::printf("  %4zu  %s:%s%s\n", list.size(), category.c_str(), some.c_str(), list.size() > 12 ? " ..." : "");
        if (const Known* k = Explained(category)) std::printf("        right: %s\n", k->verdict);
        else
            ADD_FAILURE() << "an unexplained difference: " << category << " (mutant " << list.front() << ": "
                          << details[list.front()] << ")";
    }
    // MORVANE_JET_MUTANTS_DETAIL=1 lists each differing mutant with both sides' texts.
    if (std::getenv("MORVANE_JET_MUTANTS_DETAIL"))
        for (const auto& [i, d] : details) std::printf("  mutant %d: %s\n", i, d.c_str());
}

}  // namespace
}  // namespace morvane::backendtest
