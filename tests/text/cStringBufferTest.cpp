// The growable buffer: its invariants after every operation, growth, reset and reading.
#include <gtest/gtest.h>

#include "text/cStringBuffer.h"

namespace morvane {
namespace {

// Capacity 32 times a power of two, length within it, spaces in the free room.
void ExpectInvariants(const cStringBuffer& b) {
    // The ASSERT macros leave only this function, so a calling test goes on after a failure here.
    // The size is compared first because the later checks index the storage by it.
    const auto capacity = b.Capacity();
    ASSERT_EQ(static_cast<std::size_t>(capacity), b.Storage().size());
    ASSERT_GE(b.Length(), 0);
    ASSERT_LE(b.Length(), capacity);
    ASSERT_EQ(capacity % 32, 0);
    const auto multiple = capacity / 32;
    // A power of two shares no bit with the number below it: capacity 128 gives 4 & 3 = 0, while
    // 96 would give 3 & 2 = 2.
    ASSERT_EQ(multiple & (multiple - 1), 0) << "capacity " << capacity;
    for (std::size_t i = static_cast<std::size_t>(b.Length()); i < b.Storage().size(); ++i) {
        ASSERT_EQ(b.Storage()[i], u' ') << "free room at " << i;
    }
}

// Text that fills the storage exactly must not grow it: 32 units stay at 32 and 33 go to 64. One
// append may need several doublings, as 65 units pass 64 and end at 128, and 1025 end at 2048.
TEST(cStringBuffer, GrowsByDoublingOnlyWhenTheTextWouldNotFit) {
    const struct {
        std::size_t appended;
        std::int32_t capacity;
    } cases[] = {{0, 32}, {1, 32}, {32, 32}, {33, 64}, {64, 64}, {65, 128}, {100, 128}, {1000, 1024}, {1025, 2048}};
    for (const auto& c : cases) {
        cStringBuffer b;
        b.Append(Text(c.appended, u'x'));
        ExpectInvariants(b);
        EXPECT_EQ(b.Capacity(), c.capacity) << c.appended;
        EXPECT_EQ(b.Length(), static_cast<std::int32_t>(c.appended));
    }
}

// Each piece has 0 to 6 letters and a space, so the 300 pieces add up to 1197 units and cross
// several growth steps. As every piece ends in a space, a buffer that took trailing spaces for
// free room would lose text here.
TEST(cStringBuffer, ManySmallPiecesKeepTheTextAndTheInvariants) {
    cStringBuffer b;
    Text expected;
    for (int i = 0; i < 300; ++i) {
        const Text piece = Text(static_cast<std::size_t>(i % 7), static_cast<char16_t>(u'a' + i % 26)) + u" ";
        b.Append(piece);
        expected += piece;
        ExpectInvariants(b);
    }
    EXPECT_EQ(b.Result(), expected);
    EXPECT_EQ(b.View(), TextView(expected));
}

TEST(cStringBuffer, CopiesAndMovesKeepTextCapacityAndInvariants) {
    cStringBuffer grown;
    grown.Append(Text(100, u'x'));
    cStringBuffer copy(grown);
    ExpectInvariants(copy);
    EXPECT_EQ(copy.Result(), grown.Result());
    EXPECT_EQ(copy.Capacity(), 128);
    // The 101st unit still fits the capacity of 128, so this append writes in place and would show
    // in the source if the two shared storage.
    copy.Append(u"y");
    EXPECT_EQ(grown.Length(), 100) << "a copy has storage of its own";
    cStringBuffer moved(std::move(copy));
    ExpectInvariants(moved);
    EXPECT_EQ(moved.Result(), Text(100, u'x') + u"y");
    ExpectInvariants(copy);  // NOLINT(bugprone-use-after-move): a moved-from buffer is empty
    EXPECT_EQ(copy.Length(), 0);
    // Assigning to the moved-from buffer shows that it can be used again, not merely destroyed.
    copy = moved;
    EXPECT_EQ(copy.Result(), moved.Result());
}

// Text and free room both may hold spaces, so only the length tells where the text ends. Empty
// pieces add nothing, but an empty line still adds its CR LF.
TEST(cStringBuffer, AppendLineAndTrailingSpaces) {
    cStringBuffer b;
    EXPECT_EQ(b.Length(), 0);
    EXPECT_EQ(b.Result(), u"");
    b.Append(u"");
    EXPECT_EQ(b.Length(), 0);
    b.AppendLine();
    EXPECT_EQ(b.Result(), u"\r\n");
    b.AppendLine(u"");
    EXPECT_EQ(b.Result(), u"\r\n\r\n");
    b.Clear();
    b.Append(u"a ");
    EXPECT_EQ(b.Result(), u"a ") << "spaces of the piece are text, those of the free room are not";
    EXPECT_EQ(b.Length(), 2);
    b.AppendLine(u"line");
    EXPECT_EQ(b.Result(), u"a line\r\n");
    EXPECT_EQ(b.Result(), b.Result()) << "reading does not empty the buffer";
    ExpectInvariants(b);
}

// A line whose text fits the free room but whose line end does not, and lines that fill the
// storage exactly: the text, the line end and the growth must come out as two appends would.
TEST(cStringBuffer, AppendLineAtTheEndOfTheStorage) {
    // The line end counts as two units when the room is measured. With 0 held, 30 units of text
    // make 32 and just fit, while 31 make 33 and need 64; likewise 10 + 52 + 2 fills 64 and 10 +
    // 53 + 2 goes to 128.
    const struct {
        std::size_t held;  // units appended before the line
        std::size_t text;  // units of the line's text
        std::int32_t capacity;
    } cases[] = {{0, 30, 32}, {0, 31, 64},  {0, 32, 64},   {31, 0, 64},  {30, 0, 32},  {29, 1, 32},
                 {30, 1, 64}, {10, 52, 64}, {10, 53, 128}, {64, 0, 128}, {0, 200, 256}};
    for (const auto& c : cases) {
        cStringBuffer b;
        b.Append(Text(c.held, u'h'));
        b.AppendLine(Text(c.text, u't'));
        const Text expected = Text(c.held, u'h') + Text(c.text, u't') + u"\r\n";
        EXPECT_EQ(b.Result(), expected) << c.held << "+" << c.text;
        EXPECT_EQ(b.Capacity(), c.capacity) << c.held << "+" << c.text;
        ExpectInvariants(b);
        // A second line shows that the length and free room left by the first are right for
        // further appends.
        b.AppendLine(u"more");
        EXPECT_EQ(b.Result(), expected + u"more\r\n");
        ExpectInvariants(b);
    }
}

// Both ways of replacing the contents drop the grown storage instead of keeping it for reuse, so
// the capacity afterwards depends on the new text alone.
TEST(cStringBuffer, ClearAndResultWriteGoBackToThirtyTwo) {
    cStringBuffer b;
    b.Append(Text(500, u'x'));
    ASSERT_EQ(b.Capacity(), 512);
    b.Clear();
    EXPECT_EQ(b.Capacity(), 32);
    EXPECT_EQ(b.Length(), 0);
    ExpectInvariants(b);

    b.Append(Text(200, u'y'));
    b.SetResult(u"new");
    EXPECT_EQ(b.Capacity(), 32);
    EXPECT_EQ(b.Result(), u"new");
    ExpectInvariants(b);

    b.Append(Text(100, u'z'));
    // The buffer held 103 units in a capacity of 128 before this; the 40 new units start from 32
    // and double once, so 64 shows that the old storage was not kept.
    b.SetResult(Text(40, u'w'));
    EXPECT_EQ(b.Capacity(), 64) << "the new text grows the fresh storage";
    b.SetResult(u"");
    EXPECT_EQ(b.Capacity(), 32);
    EXPECT_EQ(b.Length(), 0);
    ExpectInvariants(b);
}

}  // namespace
}  // namespace morvane
