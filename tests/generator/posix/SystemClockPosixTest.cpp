// The header's clock on POSIX systems: the C locale's forms.
#include <gtest/gtest.h>

#include "generator/MorvaneHost.h"

namespace morvane {
namespace {

TEST(SystemClock, GivesTheCLocaleDateAndTime) {
    // The tests run in the C locale: %x is MM/DD/YY and %X is HH:MM:SS.
    const auto clock = SystemClock();
    const Text date = clock->DateText();
    const Text time = clock->TimeText();
    ASSERT_EQ(date.size(), 8u) << TextToUtf8(date);
    EXPECT_EQ(date[2], u'/');
    EXPECT_EQ(date[5], u'/');
    ASSERT_EQ(time.size(), 8u) << TextToUtf8(time);
    EXPECT_EQ(time[2], u':');
    EXPECT_EQ(time[5], u':');
}

}  // namespace
}  // namespace morvane
