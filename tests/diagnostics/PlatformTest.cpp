// The program's own location and the file layer under the log.

#include <gtest/gtest.h>

#include <string>

#include "DiagTestSupport.h"
#include "platform/LogFile.h"
#include "platform/ProgramPath.h"
#include "text/Err.h"

namespace morvane::test {
namespace {

class PlatformTest : public DiagnosticsTest {};

TEST_F(PlatformTest, ProgramPathComesFromTheRunningFile) {
    platform::SetProgramDirectoryOverride(std::nullopt);
    const fs::path bin = fs::canonical(fs::path(MORVANE_BINARY_DIR) / "bin");
    EXPECT_EQ(fs::canonical(fs::path(platform::ProgramDirectory())), bin);
    const Text file = platform::ExecutableFileName(u"diagnostics_tests");
    EXPECT_EQ(platform::ProgramFileName(), file);
    EXPECT_EQ(platform::ProgramName(), u"diagnostics_tests");
    platform::SetProgramDirectoryOverride(u"/somewhere/else");
    EXPECT_EQ(platform::ProgramDirectory(), u"/somewhere/else");
    EXPECT_EQ(platform::ProgramFileName(), file) << "only the directory is overridden";
}

TEST_F(PlatformTest, LogFileRaisesItsFailures) {
    platform::LogFile file;
    auto number = [](auto&& step) {
        try {
            step();
        } catch (const VbError& e) {
            return e.Record().Number;
        }
        return 0;
    };
    EXPECT_EQ(number([&] { file.Write("x"); }), errc::PathFileAccess) << "nothing open";
    EXPECT_EQ(number([&] { file.Close(); }), errc::PathFileAccess);
    EXPECT_EQ(number([&] { file.OpenAppend(PathText(mTemp / "missing" / "log.txt")); }), errc::PathNotFound);
    EXPECT_EQ(number([&] { file.OpenAppend(u""); }), errc::PathNotFound);
    EXPECT_EQ(number([&] { file.OpenAppend(PathText(mTemp)); }), errc::PathFileAccess) << "a directory";
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(number([&] { file.OpenAppend(PathText(mTemp / "log.txt")); }), 0);
    EXPECT_EQ(number([&] { file.Write("ab"); }), 0);
    EXPECT_EQ(number([&] { file.OpenAppend(PathText(mTemp / "log.txt")); }), 0) << "reopening closes first";
    EXPECT_EQ(number([&] { file.Write("c"); }), 0);
    EXPECT_EQ(number([&] { file.Close(); }), 0);
    EXPECT_EQ(ReadBytes(mTemp / "log.txt"), "abc");
}

}  // namespace
}  // namespace morvane::test
