/*
 * Exercises a file system that keeps a given list of paths in memory and lets other paths be
 * looked at through the real one but not changed. The single test follows one module through
 * creation, writing, closing and renaming to a backup. After the refused operations it checks the
 * error number, and it looks at the real disk to see that nothing arrived there.
 */
#include "cli/MemoryFileSystem.h"

#include <gtest/gtest.h>

#include "CliTestFiles.h"
#include "text/Err.h"

namespace morvane {
namespace {

// Turns a thrown error into its number so that it can be compared; 0 means that nothing was
// thrown. The record is taken inside the handler, while the exception is still current.
int ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (...) {
        return RecordOfCurrentException().Number;
    }
    return 0;
}

TEST(MemoryFileSystem, OwnedPathsBehaveAsFilesAndNothingElseIsWritten) {
    clitest::ScratchDir scratch;
    const std::string db = scratch / "db.mdb";
    clitest::WriteFile(db, "x");
    const Text module = Utf8ToText(scratch / "modDbTblDefs.bas");
    MemoryFileSystem files(RealFileSystem(), {module});

    // Outside: looked at through the real layer, never written or moved.
    EXPECT_TRUE(files.FileExists(Utf8ToText(db)));
    EXPECT_EQ(files.NoFileCause(Utf8ToText(scratch / "absent.mdb")), u"no such file");
    EXPECT_EQ(ErrorOf([&] { (void)files.OpenTextFile(Utf8ToText(scratch / "other.bas"), kForAppending, true, 0); }),
              errc::PathFileAccess);
    EXPECT_EQ(ErrorOf([&] { files.MoveFile(Utf8ToText(db), module); }), errc::PathFileAccess);
    EXPECT_FALSE(clitest::Exists(scratch / "other.bas"));

    // Owned: the module and its backups, in memory only, in Windows-1252.
    EXPECT_FALSE(files.FileExists(module));
    auto stream = files.OpenTextFile(module, kForAppendingNewFile, true, 0);
    stream->Write(u"Caf\u00E9\r\n");
    stream->Close();
    EXPECT_EQ(ErrorOf([&] { stream->Write(u"late"); }), errc::InvalidCall);
    ASSERT_NE(files.Bytes(module), nullptr);
    // U+00E9 is the single byte E9 here; UTF-8 would need two.
    EXPECT_EQ(*files.Bytes(module), "Caf\xE9\r\n");
    EXPECT_FALSE(clitest::Exists(TextToUtf8(module)));
    EXPECT_EQ(ErrorOf([&] { (void)files.OpenTextFile(module, kForAppendingNewFile, true, 0); }),
              errc::FileAlreadyExists);

    const Text backup = module + u"bak0";
    files.MoveFile(module, backup);
    EXPECT_FALSE(files.FileExists(module));
    EXPECT_EQ(*files.Bytes(backup), "Caf\xE9\r\n");
    // The backup exists too, so this shows that the missing source is reported before the occupied
    // target.
    EXPECT_EQ(ErrorOf([&] { files.MoveFile(module, backup); }), errc::FileNotFound);
    (void)files.OpenTextFile(module, kForAppending, true, 0);
    EXPECT_EQ(ErrorOf([&] { files.MoveFile(module, backup); }), errc::FileAlreadyExists) << "never replaces";
}

}  // namespace
}  // namespace morvane
