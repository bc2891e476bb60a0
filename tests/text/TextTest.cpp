// Text conversions, letter case, failures and the shared routines.
#include <gtest/gtest.h>

#include <filesystem>

#include <memory>
#include <vector>

#include "support/TempDir.h"
#include "text/Err.h"
#include "text/Text.h"
#include "text/modTool.h"

namespace morvane {
namespace {

TEST(Text, AnsiConversionUsesWindows1252) {
    const struct {
        const char16_t* text;
        const char* bytes;
    } cases[] = {
        {u"abc\r\n", "abc\r\n"},
        {u"Größe",
         "Gr\xF6\xDF"
         "e"},
        {u"€‚ƒ„…†‡ˆ‰Š‹ŒŽ", "\x80\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8E"},
        {u"‘’“”•–—˜™š›œžŸ", "\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C\x9E\x9F"},
        {u"Ω", "?"},
        // Unit by unit, as WideCharToMultiByte(1252) converts: a surrogate pair is two units.
        {u"a\U0001F600x", "a??x"},
        {u"a\xD83Dx", "a?x"},  // a lone high surrogate
        {u"a\xDE00x", "a?x"},  // a lone low surrogate
        {u"\u0081", "?"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextToAnsi(c.text), std::string(c.bytes)) << TextToUtf8(c.text);
    }
    EXPECT_EQ(AnsiToText("Gr\xF6\xDF"
                         "e \x80"),
              u"Größe €");
}

// Malformed input is replaced, never refused. The byte FF cannot occur in UTF-8, so it alone turns
// into U+FFFD and the "b" after it survives.
TEST(Text, Utf8RoundTripAndMalformedInput) {
    const Text t = u"aé€\U0001F600";
    EXPECT_EQ(Utf8ToText(TextToUtf8(t)), t);
    EXPECT_EQ(Utf8ToText("a\xFF"
                         "b"),
              u"a\uFFFDb");
    // A high surrogate without its partner has no UTF-8 form; EF BF BD is U+FFFD encoded.
    EXPECT_EQ(TextToUtf8(Text(1, static_cast<char16_t>(0xD800))), "\xEF\xBF\xBD");
}

TEST(Text, LetterCaseBeyondAscii) {
    EXPECT_EQ(UCase(u"tblÄrger"), u"TBLÄRGER");
    EXPECT_EQ(LCase(u"MSysÖl"), u"msysöl");
    EXPECT_EQ(UCase(u"ß"), u"ß") << "no single upper-case unit";
    EXPECT_EQ(CompareNoCase(u"Straße", u"STRASSE") != 0, true) << "simple mappings only";
    EXPECT_EQ(CompareNoCase(u"ÄPFEL", u"äpfel"), 0);
}

// The number of pieces is the number of CR LF pairs plus one, so "a\r\n\r\nb" gives three; only
// the empty text departs from this and gives none.
TEST(Text, SplitAtLineEndsOnlyAtCrLfPairs) {
    const struct {
        const char16_t* text;
        std::vector<Text> pieces;
    } cases[] = {
        {u"", {}},  // no pieces at all
        {u"word", {u"word"}},
        {u"word\r\n", {u"word", u""}},  // an empty last piece
        {u"a\r\n\r\nb", {u"a", u"", u"b"}},
        {u"a\rb\nc", {u"a\rb\nc"}},  // lone CR and LF stay
        {u"\r\n", {u"", u""}},
    };
    for (const auto& c : cases) {
        const auto pieces = SplitAtLineEnds(c.text);
        EXPECT_EQ(std::vector<Text>(pieces.begin(), pieces.end()), c.pieces) << TextToUtf8(c.text);
    }
}

TEST(Err, GuardedMakesTheFailureTheErrorBeingHandled) {
    EXPECT_EQ(ErrCurrent().Number, 0);
    ErrRecord seen;
    const bool completed =
        Guarded([] { Raise(70, u"Src"); },
                [&](const ErrRecord& r) {
                    // Copied while the handler runs, because the current error goes back to number
                    // 0 once Guarded returns.
                    seen = ErrCurrent();
                    EXPECT_EQ(r, seen);
                    // A nested handler sees its own failure, then the outer one again.
                    Guarded([] { Raise(53, u"Inner"); }, [](const ErrRecord&) { EXPECT_EQ(ErrCurrent().Number, 53); });
                    EXPECT_EQ(ErrCurrent().Number, 70);
                });
    EXPECT_FALSE(completed);
    // Raise was given only the number and the source; the description was filled in from number
    // 70.
    EXPECT_EQ(seen, (ErrRecord{70, u"Src", u"Permission denied"}));
    EXPECT_EQ(ErrCurrent().Number, 0) << "outside the handler again";
    EXPECT_TRUE(Guarded([] {}, [](const ErrRecord&) { FAIL(); }));
}

TEST(Err, StepSkipsAFailureAndStepTestCountsItAsNoMatch) {
    int after = 0;
    EXPECT_FALSE(Step([] { Raise(5, u"x"); }));
    EXPECT_TRUE(Step([&] { ++after; }));
    EXPECT_EQ(after, 1);
    // The return type is spelled out because a body without a return statement would be deduced as
    // void, not bool.
    EXPECT_FALSE(StepTest([]() -> bool { Raise(94, u"x"); }));
    EXPECT_TRUE(StepTest([] { return true; }));
}

TEST(Err, ForeignExceptionsBecomeRecords) {
    ErrRecord r;
    Guarded([] { throw std::bad_alloc(); }, [&](const ErrRecord& e) { r = e; });
    EXPECT_EQ(r.Number, errc::OutOfMemory);
    // An exception with no number of its own becomes InternalError and keeps its what() text as
    // the description.
    Guarded([] { throw std::runtime_error("boom"); }, [&](const ErrRecord& e) { r = e; });
    EXPECT_EQ(r.Number, errc::InternalError);
    EXPECT_EQ(r.Description, u"boom");
}

// The path with a zero unit inside matters most: a system call would stop reading at the zero and
// find the existing f.mdb, so the answer must be false for the whole text. The empty path and the
// path leading through a regular file must give false, not an exception.
TEST(modTool, FileExistsOnlyForRegularFilesAndNeverFails) {
    testkit::TempDir dir;
    dir.WriteFile("f.mdb", "x");
    std::filesystem::create_directory(std::filesystem::path(dir.Path("sub")));
    const struct {
        Text path;
        bool exists;
    } cases[] = {
        {dir.Path("f.mdb"), true},
        {dir.Path("sub"), false},
        {dir.Path("missing"), false},
        {u"", false},
        {dir.Path("f.mdb") + Text(1, u'\0') + u"x", false},
        {dir.Path("f.mdb/inside"), false},
        {u"/dev/null", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileExists(c.path), c.exists) << TextToUtf8(c.path);
    }
}

// a and b share one object, while c holds an equal value in another, so the key has to follow the
// object and not its contents.
TEST(modTool, IdentityOfReferences) {
    auto a = std::make_shared<int>(1);
    auto b = a;
    auto c = std::make_shared<int>(1);
    EXPECT_EQ(ObjectKey(a), ObjectKey(b));
    EXPECT_NE(ObjectKey(a), ObjectKey(c));
    EXPECT_TRUE(IsSomething(a));
    EXPECT_FALSE(IsSomething(std::shared_ptr<int>()));
    EXPECT_FALSE(IsSomething(static_cast<int*>(nullptr)));
}

}  // namespace
}  // namespace morvane
