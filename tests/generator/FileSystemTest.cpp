// The real file layer: exists, move without overwriting, appending in Windows-1252, and the
// Basic error numbers of its failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "support/TempDir.h"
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
    EXPECT_EQ(dir.ReadFile("m.bas"),
              "Gr\xF6\xDF"
              "e \x80\r\n???\r\nmore");
}

TEST(RealFileSystem, FileExistsOnlyForRegularFiles) {
    TempDir dir;
    auto fs = RealFileSystem();
    dir.WriteFile("f", "x");
    std::filesystem::create_directory(std::filesystem::path(dir.Path("d")));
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
    std::filesystem::create_directory(std::filesystem::path(dir.Path("d")));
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

TEST(RealFileSystem, NamesBeyondAsciiAreFoundWrittenAndMoved) {
    TempDir dir;
    auto fs = RealFileSystem();
    const Text name = dir.Path("Gr\xC3\xB6\xC3\x9F\x65 \xCE\xA9 \xE2\x82\xAC.bas");  // "Größe Ω €.bas"
    EXPECT_FALSE(fs->FileExists(name));
    fs->OpenTextFile(name, 8, true, 0)->Write(u"x");
    EXPECT_TRUE(fs->FileExists(name));
    EXPECT_FALSE(fs->FileExists(dir.Path("Gr\xC3\xB6\xC3\x9F\x65.bas"))) << "no other name matches";
    fs->MoveFile(name, name + u"bak0");
    EXPECT_FALSE(fs->FileExists(name));
    EXPECT_TRUE(fs->FileExists(name + u"bak0"));
    EXPECT_EQ(dir.List(), std::vector<std::string>{"Gr\xC3\xB6\xC3\x9F\x65 \xCE\xA9 \xE2\x82\xAC.basbak0"});
}

}  // namespace
}  // namespace morvane
