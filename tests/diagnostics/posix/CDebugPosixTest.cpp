// The trace sink's POSIX side: the log's fallback folder under XDG_STATE_HOME or the home, and
// the viewer start from the program directory.

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "DiagTestSupport.h"
#include "diagnostics/CDebug.h"
#include "diagnostics/platform/ProgramPath.h"
#include "support/Unprivileged.h"

namespace morvane::test {
namespace {

class CDebugPosixTest : public DiagnosticsTest {};

struct FallbackCase {
    const char* name;
    std::optional<std::string> xdgStateHome;  // relative to the temporary directory when it starts with "@"
    std::string expectedDir;                  // relative to the temporary directory
};

TEST_F(CDebugPosixTest, LogGoesToTheStateDirectoryWhenTheProgramDirectoryRefusesIt) {
    const FallbackCase cases[] = {
        {"XDG_STATE_HOME set, created when missing", "@xdg/state", "xdg/state/morvane"},
        {"XDG_STATE_HOME unset", std::nullopt, "home/.local/state/morvane"},
        {"XDG_STATE_HOME empty", "", "home/.local/state/morvane"},
        {"XDG_STATE_HOME relative is ignored", "relative/state", "home/.local/state/morvane"},
    };
    const fs::path blocker = mTemp / "blocker";
    WriteBytes(blocker, "");
    UseProgramDirectory(blocker / "prog");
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
        EXPECT_EQ(ReadBytes(log), "\"kept\"\r\n");
        fs::remove(log);
    }
}

TEST_F(CDebugPosixTest, AnInstalledProgramKeepsItsLogInTheStateDirectory) {
    // bin/ with share/doc/morvane beside it is an install prefix, even where root may write into
    // it.
    const struct {
        const char* shows;
        fs::path programDir;
        bool helpers;
        bool installed;
    } cases[] = {
        {"bin of a prefix with the documentation", mTemp / "prefix" / "bin", true, true},
        {"bin without the documentation (a build tree)", mTemp / "tree" / "bin", false, false},
        {"another folder beside the documentation", mTemp / "other" / "tools", true, false},
    };
    ScopedEnv state("XDG_STATE_HOME", (mTemp / "state").string());
    const std::string name = TextToUtf8(platform::ProgramName()) + ".txt";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        fs::create_directories(c.programDir);
        if (c.helpers) fs::create_directories(c.programDir.parent_path() / "share" / "doc" / "morvane");
        UseProgramDirectory(c.programDir);
        const fs::path expected = c.installed ? mTemp / "state" / "morvane" / name : c.programDir / name;
        {
            CDebug dbg;
            dbg.Init(u"App", false, true);
            EXPECT_EQ(dbg.LogPath(), PathText(expected));
            dbg.TraceThrough(u"kept");
        }
        EXPECT_EQ(ReadBytes(expected), "\"kept\"\r\n");
        EXPECT_EQ(fs::exists(c.programDir / name), !c.installed);
        fs::remove(expected);
    }
}

TEST_F(CDebugPosixTest, ReadOnlyProgramDirectorySendsTheLogToTheStateDirectory) {
    if (::geteuid() == 0) {  // as root every directory is writable: the rest runs as nobody
        const testkit::AsNobody as = testkit::ContinueAsNobody({mTemp.string()});
        if (as == testkit::AsNobody::Unavailable) GTEST_SKIP() << "as root every directory is writable; no user nobody";
        if (as == testkit::AsNobody::Parent) return;
    }
    fs::permissions(mProgramDir, fs::perms::owner_read | fs::perms::owner_exec);
    CDebug dbg;
    dbg.Init(u"App", false, true);
    const fs::path log = mTemp / "state" / "morvane" / (TextToUtf8(platform::ProgramName()) + ".txt");
    EXPECT_EQ(dbg.LogPath(), PathText(log));
    dbg.TraceThrough(u"kept");
    EXPECT_EQ(ReadBytes(log), "\"kept\"\r\n");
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
    EXPECT_TRUE(fs::is_regular_file(BesideLogPath())) << "the log is opened after the failed start";
}

}  // namespace
}  // namespace morvane::test
