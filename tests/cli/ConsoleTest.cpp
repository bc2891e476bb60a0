#include "cli/Console.h"
#include "cli/ProgressLine.h"
#include "cli/StderrLog.h"

#include <gtest/gtest.h>

#include <sstream>

namespace morvane {
namespace {

TEST(Console, ControlCharactersAreShownNotSent) {
    struct Case {
        const char* what;
        const char* text;
        bool keepLineFeeds;
        const char* shown;
    };
    const Case cases[] = {
        {"an escape sequence", "a\x1b[2Jb", false, "a^[[2Jb"},
        {"a carriage return", "x\ry", false, "x^My"},
        {"a line feed inside one line", "x\ny", false, "x^Jy"},
        {"line feeds of raw text stay", "x\ny\n", true, "x\ny\n"},
        {"a tab stays", "a\tb", false, "a\tb"},
        {"delete", "a\x7f", false, "a^?"},
        {"the C1 command introducer",
         "a\xC2\x9B"
         "31m",
         false, "a<U+009B>31m"},
        {"letters beyond ASCII stay", "Caf\xC3\xA9 \xC2\xA0\xE2\x82\xAC", false, "Caf\xC3\xA9 \xC2\xA0\xE2\x82\xAC"},
    };
    for (const Case& c : cases) EXPECT_EQ(Console::Visible(c.text, c.keepLineFeeds), c.shown) << c.what;
}

TEST(Console, TheStatusLineIsClearedAroundOtherLinesAndOnlyOnATerminal) {
    std::ostringstream out;
    std::ostringstream err;
    Console terminal(out, err, true);
    terminal.Status("tables 1/2");
    terminal.Err("an error");
    terminal.Status("tables 2/2");
    terminal.ClearStatus();
    EXPECT_EQ(err.str(), "tables 1/2\r\x1b[Kan error\ntables 1/2\r\x1b[Ktables 2/2\r\x1b[K");

    std::ostringstream pipeOut;
    std::ostringstream pipeErr;
    Console piped(pipeOut, pipeErr, false);
    piped.Status("tables 1/2");
    piped.Err("an error");
    piped.ClearStatus();
    EXPECT_EQ(pipeErr.str(), "an error\n");
}

}  // namespace
}  // namespace morvane

namespace morvane {
namespace {

// Trace lines are in the log file; standard error shows errors and warnings with -v only.
// The progress line shows only what is known: no query count before the query walk begins.
TEST(ProgressLineText, QueriesOnlyOnceTheirWalkHasBegun) {
    EXPECT_EQ(ProgressLine::Format({120, 2000, 0, 0}), "tables 120/2000");
    EXPECT_EQ(ProgressLine::Format({2000, 2000, 0, 40}), "tables 2000/2000, queries 0/40");
    EXPECT_EQ(ProgressLine::Format({2000, 2000, 3, 40}), "tables 2000/2000, queries 3/40");
}

TEST(StderrLogLines, TraceLinesShowOnlyWithVerbose) {
    for (const bool verbose : {false, true}) {
        SCOPED_TRACE(verbose);
        std::ostringstream out;
        std::ostringstream err;
        Console console(out, err, false);
        StderrLog log(console, verbose);
        log.Error(u"ERROR: morvane-gen.CDbMorvane.Run : \r\n  Disk full (error 61)");
        log.Trace(u"Warn: morvane-gen.CDbMorvane.writeTypeEnum : no member");
        log.Trace(u"morvane-gen.CDbMorvane.Run : a plain trace");
        EXPECT_EQ(err.str(), verbose ? "ERROR: morvane-gen.CDbMorvane.Run : \n  Disk full (error 61)\n"
                                       "Warn: morvane-gen.CDbMorvane.writeTypeEnum : no member\n"
                                     : "");
        EXPECT_EQ(log.ErrorLines(), 1);
        EXPECT_EQ(out.str(), "");
    }
}

}  // namespace
}  // namespace morvane
