// Where the tests find the reference reader program: beside the running program first, then in
// ../libexec/morvane/, and the paths looked at when neither holds one.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "jet/reference/ReaderLocation.h"
#include "support/TempDir.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using testkit::TempDir;

void MakeFile(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\n";
}

struct LayoutCase {
    const char* what;
    bool beside;           // a reader in bin/
    bool libexec;          // a reader in libexec/morvane/
    const char* expected;  // relative to the prefix; "" when none is found
};

constexpr LayoutCase kLayouts[] = {
    {"the build tree: beside the program", true, false, "bin/morvane-jet-reader"},
    {"an installed program: in libexec", false, true, "libexec/morvane/morvane-jet-reader"},
    {"one beside wins over the installed one", true, true, "bin/morvane-jet-reader"},
    {"none anywhere", false, false, ""},
};

TEST(ReaderLocation, LooksBesideThenInLibexec) {
    for (const LayoutCase& c : kLayouts) {
        SCOPED_TRACE(c.what);
        TempDir prefix;
        const fs::path root(prefix.Native());
        fs::create_directories(root / "bin");
        if (c.beside) MakeFile(root / "bin/morvane-jet-reader");
        if (c.libexec) MakeFile(root / "libexec/morvane/morvane-jet-reader");

        const ReaderLocation found = LocateJetReader(root / "bin");
        const std::vector<fs::path> lookedAt{root / "bin/morvane-jet-reader",
                                             root / "libexec/morvane/morvane-jet-reader"};
        EXPECT_EQ(found.LookedAt, lookedAt);
        if (*c.expected) {
            EXPECT_TRUE(found.IsFound());
            EXPECT_EQ(found.Found, root / c.expected);
            EXPECT_EQ(found.PathToUse(), root / c.expected);
        } else {
            EXPECT_FALSE(found.IsFound());
            EXPECT_TRUE(found.Found.empty());
            // Starting the first candidate fails with the path a user looks for first.
            EXPECT_EQ(found.PathToUse(), lookedAt.front());
        }
    }
}

TEST(ReaderLocation, SkipsWhatIsNoFileAndFollowsLinks) {
    TempDir prefix;
    const fs::path root(prefix.Native());
    // A directory of the reader's name beside the program is not the reader.
    fs::create_directories(root / "bin/morvane-jet-reader");
    MakeFile(root / "lib/real-reader");
    fs::create_directories(root / "libexec/morvane");
    fs::create_symlink(root / "lib/real-reader", root / "libexec/morvane/morvane-jet-reader");
    EXPECT_EQ(LocateJetReader(root / "bin").Found, root / "libexec/morvane/morvane-jet-reader");

    // A dangling link is no reader either.
    fs::remove(root / "lib/real-reader");
    const ReaderLocation none = LocateJetReader(root / "bin");
    EXPECT_FALSE(none.IsFound());
    EXPECT_EQ(none.LookedAt.size(), 2u);
}

TEST(ReaderLocation, CandidatePathsAreNormal) {
    // An installed program in /usr/bin names /usr/libexec/morvane, without "..".
    EXPECT_EQ(JetReaderCandidates("/usr/bin"),
              (std::vector<fs::path>{"/usr/bin/morvane-jet-reader", "/usr/libexec/morvane/morvane-jet-reader"}));
    EXPECT_EQ(JetReaderCandidates("/opt/morvane/bin/"),
              (std::vector<fs::path>{"/opt/morvane/bin/morvane-jet-reader",
                                     "/opt/morvane/libexec/morvane/morvane-jet-reader"}));
}

TEST(ReaderLocation, TheRunningProgramsDirectory) {
    // This test program lies in the build tree's bin/, beside the reader that the build made.
    const ReaderLocation here = LocateJetReader();
    ASSERT_TRUE(here.IsFound());
    EXPECT_EQ(here.Found, fs::weakly_canonical(fs::path(MORVANE_BINARY_DIR) / "bin/morvane-jet-reader"));
}

}  // namespace
}  // namespace morvane
