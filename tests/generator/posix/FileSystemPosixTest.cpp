// The file layer on POSIX systems: errno turned into the Basic error numbers, and refused access.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "generator/FileSystem.h"
#include "support/TempDir.h"
#include "support/Unprivileged.h"
#include "text/Err.h"

namespace morvane {
namespace {

using testkit::TempDir;

std::int32_t FailureNumber(const std::function<void()>& action) {
    try {
        action();
    } catch (const VbError& e) {
        return e.Record().Number;
    }
    return 0;
}

TEST(RealFileSystem, ErrnoMapsToBasicNumbers) {
    struct Case {
        int err;
        bool directoryMissing;
        int number;
    };
    const Case cases[] = {
        {EACCES, false, 70}, {EPERM, false, 70},  {EBUSY, false, 70},   {ETXTBSY, false, 70},
        {ENOENT, false, 53}, {ENOENT, true, 76},  {ENOTDIR, false, 76}, {ENOSPC, false, 61},
        {EDQUOT, false, 61}, {EEXIST, false, 58}, {EMFILE, false, 67},  {ENFILE, false, 67},
        {EIO, false, 57},    {EROFS, false, 75},  {EINVAL, false, 75},  {ELOOP, false, 75},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ErrorNumberOfErrno(c.err, c.directoryMissing), c.number) << "errno " << c.err;
    }
}

TEST(RealFileSystem, RefusedAccessIsPermissionDenied) {
    if (::geteuid() == 0) {  // root is never refused: the rest runs as nobody
        const testkit::AsNobody as = testkit::ContinueAsNobody();
        if (as == testkit::AsNobody::Unavailable) GTEST_SKIP() << "root is never refused, and there is no user nobody";
        if (as == testkit::AsNobody::Parent) return;
    }
    TempDir dir;
    auto fs = RealFileSystem();
    dir.WriteFile("ro.bas", "x");
    ::chmod(dir.NativePath("ro.bas").c_str(), 0400);
    EXPECT_EQ(FailureNumber([&] { (void)fs->OpenTextFile(dir.Path("ro.bas"), 8, true, 0); }), errc::PermissionDenied);
    ::mkdir(dir.NativePath("locked").c_str(), 0700);
    dir.WriteFile("locked/m.bas", "x");
    ::chmod(dir.NativePath("locked").c_str(), 0500);
    EXPECT_EQ(FailureNumber([&] { fs->MoveFile(dir.Path("locked/m.bas"), dir.Path("locked/m.basbak0")); }),
              errc::PermissionDenied);
}

}  // namespace
}  // namespace morvane
