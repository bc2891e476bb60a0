// The real fixtures and the corpus of damaged fixtures through the engine as the Windows
// programs read (our own decoder, in this process): every mutant gives data or the clear error
// naming the file, never a crash of this process, a hang or an unclear error.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FixtureMutants.h"
#include "jet/engine/JetSchemaEngine.h"
#include "support/TempDir.h"
#include "support/win32/HelperProcess.h"
#include "text/Err.h"
#include "text/Text.h"
#include "support/SharedFixtures.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;

bool Contains(const Text& text, const Text& part) { return text.find(part) != Text::npos; }

TEST(ReaderWin32, TheSeedFixturesAreReadWhole) {
    MORVANE_NEEDS_ACCESS_FIXTURES();
    JetSchemaEngine engine;
    for (const std::string& name : jettest::MutantSeedNames()) {
        const fs::path path = fs::path(MORVANE_ACCESS_FIXTURES) / name;
        try {
            auto db = engine.OpenDatabase(Utf8ToText(path.string()));
            EXPECT_FALSE(db->TableDefs().empty()) << name;
            jettest::WalkEverything(*db);
        } catch (const VbError& e) {
            ADD_FAILURE() << name << ": " << e.Record().Number << " " << TextToUtf8(e.Record().Description);
        }
    }
}

// A database that another program holds open and shares (as Access does, here even with the
// right to delete it) is read whole by the reader, and its lock file is left alone.
TEST(ReaderWin32, ADatabaseSharedByAnotherProgramIsRead) {
    MORVANE_NEEDS_ACCESS_FIXTURES();
    const testkit::TempDir dir;
    const fs::path database(dir.Path("app.mdb"));
    fs::copy_file(fs::path(MORVANE_ACCESS_FIXTURES) / jettest::MutantSeedNames().front(), database);
    for (const wchar_t* how : {L"share", L"share-all"}) {
        const fs::path ready(dir.Path(std::string("held-") + (how[5] == 0 ? "rw" : "all")));
        const testkit::HelperProcess holder({how, database.wstring(), ready.wstring()}, ready);
        JetSchemaEngine engine;
        try {
            auto db = engine.OpenDatabase(Utf8ToText(database.string()));
            EXPECT_FALSE(db->TableDefs().empty());
            jettest::WalkEverything(*db);
        } catch (const VbError& e) {
            ADD_FAILURE() << e.Record().Number << " " << TextToUtf8(e.Record().Description);
        }
    }
    EXPECT_FALSE(fs::exists(dir.Path("app.ldb")));
}

TEST(ReaderWin32, MutantsOfTheFixturesGiveDataOrTheClearError) {
    const std::vector<std::string> seeds = jettest::ReadMutantSeeds();
    const char* wanted = std::getenv("MORVANE_JET_MUTANTS");
    const int count = wanted ? std::max(1, std::atoi(wanted)) : jettest::kFixtureMutants;
    const int watchdog = 2;  // the bound of a reader's wait, for the slowest mutant
    const testkit::TempDir scratch;
    std::atomic<int> next{0}, data{0}, clear{0}, died{0}, timedOut{0}, memory{0};
    std::mutex lock;
    std::vector<std::string> problems;
    double slowest = 0;
    auto worker = [&](int id) {
        const fs::path path = fs::path(scratch.Path("mutant" + std::to_string(id) + ".mdb"));
        JetSchemaEngine engine;
        for (int i; (i = next++) < count;) {
            const std::string bytes = jettest::FixtureMutant(seeds, i);
            std::ofstream(path, std::ios::binary | std::ios::trunc)
                .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            const auto start = std::chrono::steady_clock::now();
            try {
                auto db = engine.OpenDatabase(Utf8ToText(path.string()));
                jettest::WalkEverything(*db);
                ++data;
            } catch (const VbError& e) {
                const ErrRecord& r = e.Record();
                if (r.Number == errc::NotValidPassword || (Contains(r.Description, Utf8ToText(path.string())) &&
                                                           Contains(r.Description, u"damaged or not supported"))) {
                    ++clear;
                    if (Contains(r.Description, u"reader ended")) ++died;
                    if (Contains(r.Description, u"timeout")) ++timedOut;
                    if (Contains(r.Description, u"memory limit")) ++memory;
                } else {
                    const std::lock_guard<std::mutex> g(lock);
                    problems.push_back("mutant " + std::to_string(i) + ": " + std::to_string(r.Number) + " " +
                                       TextToUtf8(r.Description));
                }
            }
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const std::lock_guard<std::mutex> g(lock);
            slowest = std::max(slowest, seconds);
        }
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < 4; ++t) pool.emplace_back(worker, t);
    for (auto& t : pool) t.join();

    for (std::size_t i = 0; i < problems.size() && i < 10; ++i) ADD_FAILURE() << problems[i];
    EXPECT_TRUE(problems.empty()) << problems.size() << " unclear errors";
    EXPECT_EQ(data + clear + static_cast<int>(problems.size()), count);
    EXPECT_EQ(died.load(), 0) << "the decoder reader must not crash on a damaged file";
    EXPECT_EQ(timedOut.load(), 0) << "nor hang";
    EXPECT_LT(slowest, 6.0 * watchdog);
    std::printf(
        "mutants: %d gave data, %d the clear error (reader died %d, timed out %d, memory limit %d), "
        "slowest %.1f s\n",
        data.load(), clear.load(), died.load(), timedOut.load(), memory.load(), slowest);
}

}  // namespace
}  // namespace morvane
