// The file layer on POSIX systems: errno turned into the Basic error numbers, and refused access.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "platform/FileSystem.h"
#include "support/TempDir.h"
#include "support/Unprivileged.h"
#include "text/Err.h"

namespace morvane {
namespace {

using testkit::TempDir;

ErrRecord Failure(const std::function<void()>& action) {
    try {
        action();
    } catch (const VbError& e) {
        return e.Record();
    }
    return {};
}

TEST(RealFileSystem, ErrnoMapsToBasicNumbers) {
    struct Case {
        int err;
        bool directoryMissing;
        int number;
    };
    const Case cases[] = {
        {EACCES, false, 75}, {EPERM, false, 75},  {EBUSY, false, 70},   {ETXTBSY, false, 70},
        {ENOENT, false, 53}, {ENOENT, true, 76},  {ENOTDIR, false, 76}, {ENOSPC, false, 61},
        {EDQUOT, false, 61}, {EEXIST, false, 58}, {EMFILE, false, 67},  {ENFILE, false, 67},
        {EIO, false, 57},    {EROFS, false, 75},  {EINVAL, false, 75},  {ELOOP, false, 75},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ErrorNumberOfErrno(c.err, c.directoryMissing), c.number) << "errno " << c.err;
    }
}

// Refused access is not a file in use (70, the locked-file question): 75, with the folder named
// when it is the folder that refuses.
TEST(RealFileSystem, RefusedAccessIsAnAccessErrorNamingTheFolder) {
    if (::geteuid() == 0) {  // root is never refused: the rest runs as nobody
        const testkit::AsNobody as = testkit::ContinueAsNobody();
        if (as == testkit::AsNobody::Unavailable) GTEST_SKIP() << "root is never refused, and there is no user nobody";
        if (as == testkit::AsNobody::Parent) return;
    }
    TempDir dir;
    auto fs = RealFileSystem();
    dir.WriteFile("ro.bas", "x");
    ::chmod(dir.NativePath("ro.bas").c_str(), 0400);
    const ErrRecord file = Failure([&] { (void)fs->OpenTextFile(dir.Path("ro.bas"), 8, true, 0); });
    EXPECT_EQ(file.Number, errc::PathFileAccess);
    EXPECT_EQ(TextToUtf8(file.Description), "permission denied: " + dir.NativePath("ro.bas"));
    ::mkdir(dir.NativePath("ro").c_str(), 0700);
    dir.WriteFile("ro/m.bas", "x");
    ::chmod(dir.NativePath("ro").c_str(), 0500);
    const std::string folder = "permission denied: the folder '" + dir.NativePath("ro") + "' cannot be written to: ";
    const ErrRecord move = Failure([&] { fs->MoveFile(dir.Path("ro/m.bas"), dir.Path("ro/m.basbak0")); });
    EXPECT_EQ(move.Number, errc::PathFileAccess);
    EXPECT_EQ(TextToUtf8(move.Description), folder + dir.NativePath("ro/m.bas"));
    const ErrRecord create = Failure([&] { (void)fs->OpenTextFile(dir.Path("ro/new.bas"), 8, true, 0); });
    EXPECT_EQ(create.Number, errc::PathFileAccess);
    EXPECT_EQ(TextToUtf8(create.Description), folder + dir.NativePath("ro/new.bas"));
    ::chmod(dir.NativePath("ro").c_str(), 0700);
}

}  // namespace
}  // namespace morvane
