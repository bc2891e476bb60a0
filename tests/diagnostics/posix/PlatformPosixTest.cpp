// The log's fallback folder on POSIX systems.

#include <gtest/gtest.h>

#include <string>

#include "DiagTestSupport.h"
#include "diagnostics/platform/LogFile.h"
#include "text/Err.h"

namespace morvane::test {
namespace {

class PlatformPosixTest : public DiagnosticsTest {};

TEST_F(PlatformPosixTest, StateDirectoryIsCreatedPrivate) {
    ScopedEnv state("XDG_STATE_HOME", (mTemp / "a" / "b").string());
    EXPECT_EQ(platform::EnsureStateDirectory(), PathText(mTemp / "a" / "b" / "morvane"));
    EXPECT_EQ(fs::status(mTemp / "a" / "b" / "morvane").permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(platform::EnsureStateDirectory(), PathText(mTemp / "a" / "b" / "morvane")) << "already there";
    ScopedEnv noHome("HOME", std::nullopt);
    ScopedEnv noState("XDG_STATE_HOME", std::nullopt);
    EXPECT_THROW((void)platform::EnsureStateDirectory(), VbError);
}

}  // namespace
}  // namespace morvane::test
