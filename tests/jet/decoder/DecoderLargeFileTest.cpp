// A database near the format's 2 GB: the example with unused pages appended (a sparse file)
// gives the same modules as the example itself, in the memory a small file takes, and a file
// past 2 GB is refused as too large for the format, not as damaged.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace morvane::decodertest {
namespace {

using GenRun = testkit::ChildResult;

GenRun Gen(std::vector<std::string> args) {
    args.insert(args.begin(), MORVANE_GEN);
    return testkit::RunToEnd(args, std::chrono::seconds(120));
}

// The largest resident size of any child this process has waited for (the program and any
// process it waited for itself), in bytes.
long PeakChildResident() {
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss * 1024L;
}

std::string Padded(const testkit::TempDir& dir, const std::string& name, std::uintmax_t size) {
    const std::string path = dir.NativePath(name);
    std::filesystem::copy_file(MORVANE_EXAMPLE_MDB, path);
    std::filesystem::permissions(path, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    std::filesystem::resize_file(path, size);  // sparse: the appended pages cost no disk
    return path;
}

TEST(JetDecoderLargeFile, AFileOfOnePointSixGigabytesReadsInLittleMemory) {
    const testkit::TempDir dir;
    const std::uintmax_t size = 1600ull * 1024 * 1024;
    const std::string big = Padded(dir, "big.mdb", size);
    const std::string out = dir.NativePath("out");
    std::filesystem::create_directory(out);
    const GenRun written = Gen({"-q", big, out});
    ASSERT_EQ(written.Status, 0) << written.Err;
    EXPECT_LT(PeakChildResident(), 64L * 1024 * 1024);
    const GenRun check = Gen({"--check", MORVANE_EXAMPLE_MDB, out});
    EXPECT_EQ(check.Status, 0) << "the padded file's modules differ from the example's:\n" << check.Out << check.Err;
}

TEST(JetDecoderLargeFile, PastTwoGigabytesIsTooLargeNotDamaged) {
    const testkit::TempDir dir;
    const std::string atLimit = Padded(dir, "limit.mdb", 2ull * 1024 * 1024 * 1024);
    const std::string past = Padded(dir, "past.mdb", 2ull * 1024 * 1024 * 1024 + 4096);
    EXPECT_EQ(Gen({"--schema", atLimit}).Status, 0);
    const GenRun r = Gen({"--schema", past});
    EXPECT_EQ(r.Status, 3);
    EXPECT_NE(r.Err.find("larger than the 2147483648 bytes (2 GB) a Jet database can hold"), std::string::npos)
        << r.Err;
}

}  // namespace
}  // namespace morvane::decodertest
