// The log's folder and the time stamps of its records on POSIX systems.

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>

#include "DiagTestSupport.h"
#include "diagnostics/LogTimestamp.h"
#include "platform/LogFile.h"
#include "text/Err.h"

namespace morvane::test {
namespace {

class PlatformPosixTest : public DiagnosticsTest {};

TEST_F(PlatformPosixTest, StateDirectoryIsCreatedPrivate) {
    ScopedEnv state("XDG_STATE_HOME", (mTemp / "a" / "b").string());
    EXPECT_EQ(platform::StateDirectory(), PathText(mTemp / "a" / "b" / "morvane"));
    EXPECT_FALSE(fs::exists(mTemp / "a")) << "naming the folder makes nothing";
    EXPECT_EQ(platform::EnsureStateDirectory(), PathText(mTemp / "a" / "b" / "morvane"));
    EXPECT_EQ(fs::status(mTemp / "a" / "b" / "morvane").permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(platform::EnsureStateDirectory(), PathText(mTemp / "a" / "b" / "morvane")) << "already there";
    ScopedEnv noHome("HOME", std::nullopt);
    ScopedEnv noState("XDG_STATE_HOME", std::nullopt);
    EXPECT_THROW((void)platform::EnsureStateDirectory(), VbError);
    EXPECT_THROW((void)platform::StateDirectory(), VbError);
}

TEST_F(PlatformPosixTest, LogTimestampIsLocalTimeWithItsOffset) {
    // 2026-12-31 23:59:58.5 UTC and a moment before 1970, in zones east and west of Greenwich
    // and one half an hour off.
    using namespace std::chrono;
    const auto late2026 = system_clock::time_point(seconds(1798761598)) + milliseconds(500);
    const auto before1970 = system_clock::time_point(milliseconds(-1500));
    const struct {
        const char* tz;
        system_clock::time_point when;
        const char* expected;
    } cases[] = {
        {"UTC0", late2026, "2026-12-31T23:59:58.500+00:00"},    {"CET-1", late2026, "2027-01-01T00:59:58.500+01:00"},
        {"EST5", late2026, "2026-12-31T18:59:58.500-05:00"},    {"IST-5:30", late2026, "2027-01-01T05:29:58.500+05:30"},
        {"NST3:30", late2026, "2026-12-31T20:29:58.500-03:30"}, {"UTC0", before1970, "1969-12-31T23:59:58.500+00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tz);
        ScopedEnv tz("TZ", c.tz);
        ::tzset();
        EXPECT_EQ(LocalTimestamp(c.when), c.expected);
    }
    ::tzset();
}

}  // namespace
}  // namespace morvane::test
