// morvane-gen --reader=own and --reader=libmdb over every file we have: the same modules (the
// second run checks the first one's with --check) and the same --schema, byte for byte, or the
// same failure.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Databases.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"
#include "support/SharedFixtures.h"

namespace morvane::backendtest {
namespace {

using GenRun = testkit::ChildResult;

GenRun Gen(std::vector<std::string> args) {
    args.insert(args.begin(), MORVANE_GEN);
    return testkit::RunToEnd(args, std::chrono::seconds(120));
}

TEST(JetBackends, BothReadersGiveTheSameModulesAndSchema) {
    const testkit::TempDir written;
    const std::vector<std::string> files = EveryDatabase(written);
    ASSERT_GE(files.size(), 30u);
    const testkit::TempDir out;
    int generated = 0;
    InParallel(static_cast<int>(files.size()), [&](int i) {
        const std::string& db = files[i];
        const std::string dir = out.NativePath(std::to_string(i));
        std::filesystem::create_directory(dir);
        const GenRun own = Gen({"--reader=own", "-q", db, dir});
        const GenRun check = Gen({"--reader=libmdb", "--check", db, dir});
        const GenRun schemaOwn = Gen({"--reader=own", "--schema", db});
        const GenRun schemaLibmdb = Gen({"--reader=libmdb", "--schema", db});
        SCOPED_TRACE(db);
        if (own.Status == 0) {
            EXPECT_EQ(check.Status, 0) << "libmdb's modules differ from our own decoder's:\n" << check.Out << check.Err;
            ++generated;
        } else {
            // Refused alike (a password, an encrypted file): the same message.
            const GenRun libmdb = Gen({"--reader=libmdb", "-q", db, dir});
            EXPECT_EQ(libmdb.Status, own.Status);
            EXPECT_EQ(libmdb.Err, own.Err);
        }
        EXPECT_EQ(schemaOwn.Status, schemaLibmdb.Status);
        EXPECT_EQ(schemaOwn.Out, schemaLibmdb.Out);
        EXPECT_EQ(schemaOwn.Err, schemaLibmdb.Err);
    });
    EXPECT_GE(generated, 20);
}

// --reader reaches the reader: a file cut short after its catalog's definition, whose
// catalog pages are gone, is damage to our own decoder in its own words (libmdb reads it as a
// database without tables).
TEST(JetBackends, TheReaderOptionChoosesTheBackend) {
    MORVANE_NEEDS_ACCESS_FIXTURES();
    const testkit::TempDir dir;
    const std::string whole = dir.NativePath("whole.mdb");
    std::filesystem::copy_file(std::string(MORVANE_ACCESS_FIXTURES) + "/jackcess/queryTestV2000.mdb", whole);
    std::filesystem::resize_file(whole, 12 * 4096);
    const GenRun own = Gen({"--reader=own", "--schema", whole});
    const GenRun libmdb = Gen({"--reader=libmdb", "--schema", whole});
    const std::string words = "usage map of MSysObjects: page 14 past the end of the file (12 pages)";
    EXPECT_EQ(own.Status, 3);
    EXPECT_NE(own.Err.find(words), std::string::npos) << own.Err;
    EXPECT_EQ(libmdb.Err.find(words), std::string::npos) << libmdb.Err;
}

}  // namespace
}  // namespace morvane::backendtest
