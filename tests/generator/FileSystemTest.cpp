// The real file layer: exists, move without overwriting, appending in Windows-1252, and the
// Basic error numbers of its failures.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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
        {EACCES, false, 70}, {EPERM, false, 70}, {EBUSY, false, 70},  {ETXTBSY, false, 70},
        {ENOENT, false, 53}, {ENOENT, true, 76}, {ENOTDIR, false, 76}, {ENOSPC, false, 61},
        {EDQUOT, false, 61}, {EEXIST, false, 58}, {EMFILE, false, 67}, {ENFILE, false, 67},
        {EIO, false, 57},    {EROFS, false, 75}, {EINVAL, false, 75}, {ELOOP, false, 75},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ErrorNumberOfErrno(c.err, c.directoryMissing), c.number) << "errno " << c.err;
    }
}

TEST(RealFileSystem, WritesWindows1252BytesAndAppends) {
    TempDir dir;
    auto fs = RealFileSystem();
    {
        auto s = fs->OpenTextFile(dir.Path("m.bas"), 8, true, 0);
        s->Write(u"Größe €\r\n");
        s->Write(u"Ω\U0001F600\r\n");
        s->Close();
        s->Close();  // a second close does nothing
    }
    {
        auto s = fs->OpenTextFile(dir.Path("m.bas"), 8, true, 0);
        s->Write(u"more");
    }  // the destructor closes
    EXPECT_EQ(dir.ReadFile("m.bas"), "Gr\xF6\xDF" "e \x80\r\n??\r\nmore");
}

TEST(RealFileSystem, FileExistsOnlyForRegularFiles) {
    TempDir dir;
    auto fs = RealFileSystem();
    dir.WriteFile("f", "x");
    ::mkdir(dir.NativePath("d").c_str(), 0700);
    EXPECT_TRUE(fs->FileExists(dir.Path("f")));
    EXPECT_FALSE(fs->FileExists(dir.Path("d")));
    EXPECT_FALSE(fs->FileExists(dir.Path("missing")));
    EXPECT_FALSE(fs->FileExists(u""));
    EXPECT_FALSE(fs->FileExists(dir.Path("f") + Text(1, u'\0')));
}

TEST(RealFileSystem, MoveNeverReplacesAnExistingFile) {
    TempDir dir;
    auto fs = RealFileSystem();
    dir.WriteFile("a", "new");
    dir.WriteFile("b", "old backup");
    EXPECT_EQ(FailureNumber([&] { fs->MoveFile(dir.Path("a"), dir.Path("b")); }), errc::FileAlreadyExists);
    EXPECT_EQ(dir.ReadFile("a"), "new");
    EXPECT_EQ(dir.ReadFile("b"), "old backup");
    fs->MoveFile(dir.Path("a"), dir.Path("c"));
    EXPECT_FALSE(dir.Exists("a"));
    EXPECT_EQ(dir.ReadFile("c"), "new");
}

TEST(RealFileSystem, FailuresCarryNumberSourceAndPath) {
    TempDir dir;
    auto fs = RealFileSystem();
    EXPECT_EQ(FailureNumber([&] { fs->MoveFile(dir.Path("missing"), dir.Path("x")); }), errc::FileNotFound);
    EXPECT_EQ(FailureNumber([&] { (void)fs->OpenTextFile(dir.Path("no/such/dir/m.bas"), 8, true, 0); }),
              errc::PathNotFound);
    dir.WriteFile("file", "x");
    EXPECT_EQ(FailureNumber([&] { (void)fs->OpenTextFile(dir.Path("file/m.bas"), 8, true, 0); }), errc::PathNotFound);
    ::mkdir(dir.NativePath("d").c_str(), 0700);
    EXPECT_EQ(FailureNumber([&] { (void)fs->OpenTextFile(dir.Path("d"), 8, true, 0); }), errc::PathFileAccess);
    try {
        (void)fs->OpenTextFile(dir.Path("no/m.bas"), 8, true, 0);
        FAIL();
    } catch (const VbError& e) {
        EXPECT_EQ(e.Record().Source, u"FileSystem.OpenTextFile");
        EXPECT_NE(e.Record().Description.find(dir.Path("no/m.bas")), Text::npos);
        EXPECT_EQ(e.Record().Description.rfind(u"Path not found", 0), 0u);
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
