/*
 * Tests the line diff in two stages: the edit script that DiffLines computes, and the text that
 * FormatUnifiedDiff makes of it. Scripts for random input are replayed against both sequences and
 * their length is compared with an independently computed minimum. Fixed cases then pin the order
 * of edits, the fallback past the distance limit and the exact unified text.
 */
#include "cli/LineDiff.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace morvane {
namespace {

using Lines = std::vector<std::string>;

// Text after the last line feed becomes a line of its own, and empty text gives no lines. "a\nb"
// and "a\nb\n" therefore split alike, so a missing last line end has to be carried separately, as
// the flags of UnifiedCase do.
Lines Split(const std::string& text) {
    Lines lines;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// Replays the script: it must rebuild b from a, keeping only lines that really are equal.
void ExpectValidScript(const Lines& a, const Lines& b, const std::vector<LineEdit>& edits) {
    // i and j are the numbers of old and new lines used up so far. Keep advances both, Delete only
    // i and Insert only j, so each edit must name the next unused line, and both must reach the
    // end of their sequence. A failed ASSERT leaves this helper but not the calling test.
    std::size_t i = 0;
    std::size_t j = 0;
    for (const LineEdit& e : edits) {
        switch (e.Kind) {
        case EditKind::Keep:
            ASSERT_EQ(e.OldIndex, i);
            ASSERT_EQ(e.NewIndex, j);
            ASSERT_EQ(a[i], b[j]);
            ++i;
            ++j;
            break;
        case EditKind::Delete:
            ASSERT_EQ(e.OldIndex, i);
            ++i;
            break;
        case EditKind::Insert:
            ASSERT_EQ(e.NewIndex, j);
            ++j;
            break;
        }
    }
    EXPECT_EQ(i, a.size());
    EXPECT_EQ(j, b.size());
}

std::size_t ChangeCount(const std::vector<LineEdit>& edits) {
    std::size_t n = 0;
    for (const LineEdit& e : edits) n += e.Kind != EditKind::Keep;
    return n;
}

// The shortest edit distance by the textbook LCS table, as an independent oracle.
std::size_t OracleDistance(const Lines& a, const Lines& b) {
    // lcs[i][j] is the length of the longest common subsequence of the first i lines of a and the
    // first j lines of b. Row 0 and column 0 stay 0 for the empty prefixes.
    std::vector<std::vector<std::size_t>> lcs(a.size() + 1, std::vector<std::size_t>(b.size() + 1, 0));
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j)
            lcs[i][j] = a[i - 1] == b[j - 1] ? lcs[i - 1][j - 1] + 1 : std::max(lcs[i - 1][j], lcs[i][j - 1]);
    // Lines outside the common subsequence are deleted or inserted once each. For k x y k against
    // k p q k the subsequence has 2 lines, so the distance is 4 + 4 - 2 * 2 = 4.
    return a.size() + b.size() - 2 * lcs[a.size()][b.size()];
}

TEST(LineDiff, ScriptIsValidAndShortestOnRandomSequences) {
    // The fixed seed makes each run test the same sequences, so a failing round number can be
    // reproduced.
    std::mt19937 random(20261222);
    for (int round = 0; round < 400; ++round) {
        const auto randomLines = [&] {
            // Lengths run from 0 to 11 and there are just three different lines, so empty sides
            // and many repeated lines, where several scripts compete, come up often.
            Lines lines(random() % 12);
            for (auto& line : lines) line = std::string(1, static_cast<char>('a' + random() % 3));
            return lines;
        };
        const Lines a = randomLines();
        const Lines b = randomLines();
        const auto edits = DiffLines(a, b);
        SCOPED_TRACE("round " + std::to_string(round));
        ExpectValidScript(a, b, edits);
        EXPECT_EQ(ChangeCount(edits), OracleDistance(a, b));
    }
}

TEST(LineDiff, DeletionsComeBeforeInsertionsInARunOfChanges) {
    const auto edits = DiffLines({"k", "x", "y", "k"}, {"k", "p", "q", "k"});
    ASSERT_EQ(edits.size(), 6u);
    EXPECT_EQ(edits[1].Kind, EditKind::Delete);
    EXPECT_EQ(edits[2].Kind, EditKind::Delete);
    EXPECT_EQ(edits[3].Kind, EditKind::Insert);
    EXPECT_EQ(edits[4].Kind, EditKind::Insert);
}

TEST(LineDiff, PastTheDistanceLimitTheMiddleIsReplacedWholeButStaysValid) {
    Lines a;
    Lines b;
    for (int i = 0; i < 300; ++i) {
        a.push_back("old " + std::to_string(i));
        b.push_back("new " + std::to_string(i));
    }
    a.insert(a.begin(), "same head");
    b.insert(b.begin(), "same head");
    a.push_back("same tail");
    b.push_back("same tail");
    // The real distance is 600, far past the limit of 10. The 300 old lines are deleted and the
    // 300 new ones inserted, while the equal head and tail are still kept.
    const auto edits = DiffLines(a, b, 10);
    ExpectValidScript(a, b, edits);
    EXPECT_EQ(ChangeCount(edits), 600u);
    EXPECT_EQ(edits.front().Kind, EditKind::Keep);
    EXPECT_EQ(edits.back().Kind, EditKind::Keep);
}

// The expected texts are what `diff -u` prints below its two name lines.
struct UnifiedCase {
    const char* what;
    const char* oldText;
    bool oldNoNewline;
    const char* newText;
    bool newNoNewline;
    const char* hunks;
};

constexpr UnifiedCase kUnifiedCases[] = {
    {"two changes far apart give two hunks; an addition at the end",
     "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15\n16\n", false,
     "1\n2\nX\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n15\n16\nY\n", false,
     "@@ -1,6 +1,6 @@\n 1\n 2\n-3\n+X\n 4\n 5\n 6\n"
     "@@ -11,6 +11,6 @@\n 11\n 12\n 13\n-14\n 15\n 16\n+Y\n"},
    {"changes six kept lines apart share one hunk", "a\nb\nc\nd\ne\nf\ng\nh\n", false, "A\nb\nc\nd\ne\nf\ng\nH\n",
     false, "@@ -1,8 +1,8 @@\n-a\n+A\n b\n c\n d\n e\n f\n g\n-h\n+H\n"},
    {"an empty old side starts at line 0", "", false, "a\nb\n", false, "@@ -0,0 +1,2 @@\n+a\n+b\n"},
    {"a single line on each side is written without its count", "x\n", false, "y\n", false, "@@ -1 +1 @@\n-x\n+y\n"},
    {"a missing last line end is a difference and is marked", "a\nb", true, "a\nb\n", false,
     "@@ -1,2 +1,2 @@\n a\n-b\n\\ No newline at end of file\n+b\n"},
};

TEST(LineDiff, UnifiedFormIsThatOfDiffU) {
    for (const UnifiedCase& c : kUnifiedCases) {
        SCOPED_TRACE(c.what);
        UnifiedSide oldSide{"old", Split(c.oldText), c.oldNoNewline};
        UnifiedSide newSide{"new", Split(c.newText), c.newNoNewline};
        Lines oldKeys = oldSide.Lines;
        Lines newKeys = newSide.Lines;
        // The comparison runs on keys, the printing on the plain lines. A split line holds no line
        // feed, so adding one to the last key makes it differ from the same text with a proper
        // line end. The flag requires at least one line, as back() needs an element.
        if (c.oldNoNewline) oldKeys.back() += '\n';
        if (c.newNoNewline) newKeys.back() += '\n';
        const std::string diff = FormatUnifiedDiff(DiffLines(oldKeys, newKeys), oldSide, newSide);
        EXPECT_EQ(diff, std::string("--- old\n+++ new\n") + c.hunks);
    }
}

TEST(LineDiff, NoChangeGivesNoText) {
    const Lines same{"a", "b"};
    EXPECT_EQ(FormatUnifiedDiff(DiffLines(same, same), {"old", same}, {"new", same}), "");
}

}  // namespace
}  // namespace morvane
