// Cleaning of names and values that come from the database into generated code.
#include <gtest/gtest.h>

#include "generator/VbCode.h"

namespace morvane {
namespace {

struct TextCase {
    const char16_t* input;
    const char16_t* expected;
    const char* shows;
};

TEST(VbCode, CleanIdentifierPartKeepsOnlyIdentifierCharacters) {
    const TextCase cases[] = {
        {u"Customer_Id2", u"Customer_Id2", "letters, digits and underscore stay"},
        {u"Start Date", u"Start_Date", "a space becomes an underscore"},
        {u" C O P", u"_C_O_P", "the stem of a long name with spaces"},
        {u"Order.Date", u"Order_Date", "a dot becomes an underscore"},
        {u"a\"b)c\r\n", u"a_b_c__", "quote, bracket and line ends cannot shape code"},
        {u"Größe", u"Größe", "letters Windows-1252 holds stay"},
        {u"ŠŒŽšœžŸƒ", u"ŠŒŽšœžŸƒ", "the letters of 0x80-0x9F stay"},
        {u"a×b÷c", u"a_b_c", "multiplication and division signs are no letters"},
        {u"Ωmega", u"_mega", "a letter outside the code page becomes an underscore"},
        {u"x\U0001F600y", u"x_y", "a surrogate pair is one character"},
        {u"", u"", "empty stays empty"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CleanIdentifierPart(c.input), Text(c.expected)) << c.shows;
    }
}

// The edges of the letters beyond ASCII: À..ÿ without × and ÷, the letters of 0x80-0x9F and
// ª µ º; nothing outside Windows-1252.
TEST(VbCode, IdentifierLettersEndWhereTheCodePageEnds) {
    const struct {
        char16_t unit;
        bool letter;
    } cases[] = {
        {u'@', false},  {u'A', true},    {u'Z', true},    {u'[', false},   {u'`', false},   {u'a', true},
        {u'z', true},   {u'{', false},   {0x00A9, false}, {0x00AA, true},  {0x00B4, false}, {0x00B5, true},
        {0x00BA, true}, {0x00BF, false}, {0x00C0, true},  {0x00D6, true},  {0x00D7, false}, {0x00D8, true},
        {0x00F6, true}, {0x00F7, false}, {0x00FF, true},  {0x0100, false}, {0x0152, true},  {0x0153, true},
        {0x0178, true}, {0x0192, true},  {0x0193, false}, {0x03A9, false}, {0x2122, false},
    };
    for (const auto& c : cases) {
        const Text one(1, c.unit);
        SCOPED_TRACE(TextToUtf8(one));
        EXPECT_EQ(IsIdentifierLetter(c.unit), c.letter);
        EXPECT_EQ(IsValidIdentifier(one + u"x"), c.letter) << "as the first character";
        EXPECT_EQ(CleanIdentifierPart(one), c.letter ? one : Text(u"_"));
    }
}

TEST(VbCode, QuoteLiteralBodyDoublesQuotesAndReplacesControlCharacters) {
    const TextCase cases[] = {
        {u"Order.Date", u"Order.Date", "ordinary text is unchanged"},
        {u"say \"hi\"", u"say \"\"hi\"\"", "a double quote is doubled"},
        {u"\"", u"\"\"", "a lone quote"},
        {u"a\r\nb\tc", u"a__b_c", "control characters become underscores"},
        {u"\x1f \x7f", u"_ \x7f", "U+001F is a control character, U+007F is not below U+0020"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QuoteLiteralBody(c.input), Text(c.expected)) << c.shows;
    }
}

TEST(VbCode, EnumMembersAreBracketedWhenNoPlainIdentifier) {
    const TextCase cases[] = {
        {u"Red", u"Red", "a plain identifier"},
        {u"Light Blue", u"[Light Blue]", "a space needs brackets"},
        {u"OPEN-Open", u"[OPEN-Open]", "a hyphen needs brackets"},
        {u"End", u"[End]", "a keyword"},
        {u"date", u"[date]", "a keyword in any letter case"},
        {u"String", u"[String]", "a type name"},
        {u"AppActivate", u"[AppActivate]", "the longest keyword"},
        {u"IF", u"[IF]", "a keyword of two letters"},
        {u"PtrSafe", u"[PtrSafe]", "the last keyword of the list"},
        {u"Dims", u"Dims", "a keyword with one letter more"},
        {u"Appactivated", u"Appactivated", "longer than any keyword"},
        {u"2nd", u"[2nd]", "a digit first"},
        {u"_x", u"[_x]", "an underscore first"},
        {u"Größe", u"Größe", "letters of the code page"},
        {u"Ωmega", u"[_mega]", "a character outside the code page becomes an underscore, as it is written"},
        {u"Pi π", u"[Pi _]", "also inside brackets"},
        {u"x\U0001F600y", u"x_y", "a surrogate pair is one character"},
        {u"Œuvre ©", u"[Œuvre ©]", "what the code page holds stays"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EnumMemberText(EnumMemberBase(c.input)), Text(c.expected)) << c.shows;
    }
    EXPECT_TRUE(AnsiHoldsAll(u"Größe €"));
    EXPECT_FALSE(AnsiHoldsAll(u"tbl日本"));
    EXPECT_FALSE(AnsiHoldsAll(u"x\U0001F600"));
    EXPECT_EQ(EnumMemberText(EnumMemberBase(u"a] b\r\n")), u"[a_ b__]")
        << "']' and line ends cannot close the brackets";
    EXPECT_EQ(EnumMemberText(Text(256, u'a')), u"[" + Text(256, u'a') + u"]") << "longer than 255";
}

TEST(VbCode, WholeNumber32AcceptsOnlyWholeNumbersInRange) {
    struct Case {
        const char16_t* text;
        std::optional<std::int32_t> value;
    };
    const Case cases[] = {
        {u"0", 0},
        {u"10", 10},
        {u"-5", -5},
        {u"007", 7},
        {u"2147483647", 2147483647},
        {u"-2147483648", -2147483647 - 1},
        {u"2147483648", std::nullopt},
        {u"-2147483649", std::nullopt},
        {u"99999999999999999999", std::nullopt},
        {u"1.5", std::nullopt},
        {u"1E+20", std::nullopt},
        {u"", std::nullopt},
        {u"-", std::nullopt},
        {u" 1", std::nullopt},
        {u"1: End Sub", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WholeNumber32(c.text), c.value) << TextToUtf8(c.text);
    }
}

}  // namespace
}  // namespace morvane
