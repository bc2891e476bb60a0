// The trace sink's POSIX side: the log's folder under XDG_STATE_HOME or the home, and the
// viewer start from the program directory.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "DiagTestSupport.h"
#include "diagnostics/CDebug.h"
#include "platform/ProgramPath.h"

namespace morvane::test {
namespace {

class CDebugPosixTest : public DiagnosticsTest {};

struct FallbackCase {
    const char* name;
    std::optional<std::string> xdgStateHome;  // relative to the temporary directory when it starts with "@"
    std::string expectedDir;                  // relative to the temporary directory
};

TEST_F(CDebugPosixTest, LogLiesInTheStateDirectory) {
    const FallbackCase cases[] = {
        {"XDG_STATE_HOME set, created when missing", "@xdg/state", "xdg/state/morvane"},
        {"XDG_STATE_HOME unset", std::nullopt, "home/.local/state/morvane"},
        {"XDG_STATE_HOME empty", "", "home/.local/state/morvane"},
        {"XDG_STATE_HOME relative is ignored", "relative/state", "home/.local/state/morvane"},
    };
    ScopedEnv home("HOME", (mTemp / "home").string());
    const std::string name = TextToUtf8(platform::ProgramName()) + ".txt";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<std::string> xdg = c.xdgStateHome;
        if (xdg && xdg->starts_with('@')) xdg = (mTemp / xdg->substr(1)).string();
        ScopedEnv state("XDG_STATE_HOME", xdg);
        const fs::path log = mTemp / c.expectedDir / name;
        {
            CDebug dbg;
            dbg.Init(u"App", false, true);
            EXPECT_EQ(dbg.LogPath(), PathText(log));
            dbg.TraceThrough(u"kept");
        }
        EXPECT_EQ(ReadLogRecords(log), "\"kept\"\r\n");
        EXPECT_EQ(fs::status(log.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
        fs::remove(log);
    }
    EXPECT_TRUE(fs::is_empty(mProgramDir));
}

TEST_F(CDebugPosixTest, AnInstalledProgramWritesNothingBesideItself) {
    // The folder of an installed program, even where root may write into it.
    const fs::path bin = mTemp / "prefix" / "bin";
    fs::create_directories(bin);
    UseProgramDirectory(bin);
    {
        CDebug dbg;
        dbg.Init(u"App", false, true);
        dbg.TraceThrough(u"kept");
    }
    EXPECT_TRUE(fs::is_empty(bin));
    EXPECT_EQ(ReadLogRecords(LogPath()), "\"kept\"\r\n");
}

TEST_F(CDebugPosixTest, CreationStartsTheViewerAndIgnoresAFailedStart) {
    const fs::path viewer = mProgramDir / "dbgview";
    fs::copy_file(MORVANE_TEST_DBGVIEW, viewer);
    {
        CDebug dbg;
        ASSERT_EQ(mStarted.size(), 1u);
        EXPECT_EQ(mStarted[0], PathText(viewer));
    }
    mStarted.clear();
    fs::permissions(viewer, fs::perms::owner_read | fs::perms::owner_write);
    CDebug dbg;
    EXPECT_TRUE(mStarted.empty());
    dbg.Init(u"App", false, true);
    dbg.TraceThrough(u"kept");
    EXPECT_EQ(ReadLogRecords(LogPath()), "\"kept\"\r\n") << "the sink works after the failed start";
}

}  // namespace
}  // namespace morvane::test
