// The Jet SQL scanner: tokens that hide names (strings, dates, brackets) and the name
// references an expression makes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jet/engine/JetSqlScanner.h"
#include "text/Text.h"

namespace morvane {
namespace {

// Checks how the scanner finds names in Jet SQL expressions. Refs flattens the result of
// NameReferences into one line of text, so that a table of expressions can be compared as plain
// strings. Further tests look at the parts of a reference, at expressions that are nothing but one
// column, and at the keyword check.
std::string Refs(const char* expression) {
    std::string out;
    for (const auto& r : NameReferences(Utf8ToText(expression))) {
        if (!out.empty()) out += " | ";
        out += TextToUtf8(r.Written);
        if (r.Function) out += "()";
        // Written already holds the star, so Table1.* shows up as Table1.** here; a bare * makes
        // no reference.
        if (r.Star) out += "*";
    }
    return out;
}

struct RefCase {
    const char* What;
    const char* Expression;
    const char* Expected;  // written references, " | " between them
};

// The unterminated cases check that scanning stops at the end of the text: an open bracket still
// gives a name, an open string gives none.
constexpr RefCase kRefCases[] = {
    {"qualified plain and bracketed", "Table1.col1 = [Table2].[col 2]", "Table1.col1 | [Table2].[col 2]"},
    {"strings hide names, doubled quotes stay inside", R"(x = "a ""b"" [c]" Or y = 'd''e')", "x | y"},
    {"dates hide names", "d > #1/2/2003 10:00# And e", "d | e"},
    {"keywords are no names", "a Is Not Null And b In (1,2) Or c Like 'x*' And d Between 1 And 2", "a | b | c | d"},
    {"bracketed keyword is a name", "[Order] = 1", "[Order]"},
    {"function calls", "Max(Table2.col1) + Nz([x], 0) & Left$(y, 2)", "Max() | Table2.col1 | Nz() | [x] | Left$() | y"},
    {"form references with bang", "[Forms]![frmX]![txtY] = z", "[Forms]![frmX]![txtY] | z"},
    {"star after a table", "Table1.* , *", "Table1.**"},
    {"numbers are no names", "a * 1.5E+3 - .25", "a"},
    {"operators glued to names", "a<>b And c>=d", "a | b | c | d"},
    {"unterminated bracket does not run away", "[abc", "[abc"},
    {"unterminated string does not run away", "x = \"abc", "x"},
    {"spaces break a reference", "T . F", "T | F"},
};

TEST(JetSqlScanner, NameReferences) {
    for (const auto& c : kRefCases) EXPECT_EQ(Refs(c.Expression), c.Expected) << c.What;
}

TEST(JetSqlScanner, ReferencePartsLoseTheirBrackets) {
    auto refs = NameReferences(u"[Forms]![frm X].[txt]");
    ASSERT_EQ(refs.size(), 1u);
    EXPECT_EQ(refs[0].Parts, (std::vector<Text>{u"Forms", u"frm X", u"txt"}));
    // One bang is enough to set this, although the second separator is a dot.
    EXPECT_TRUE(refs[0].Bang);
}

struct SingleCase {
    const char* Expression;
    bool Single;
    // Left empty where Single is false, as it is not compared there.
    const char* LastPart;
};

constexpr SingleCase kSingleCases[] = {
    {"Table1.col1", true, "col1"}, {"[Table 2].[col 3]", true, "col 3"}, {"col1", true, "col1"},
    {"  [x]  ", true, "x"},        {"Table1.col1 + 1", false, ""},       {"Max(col1)", false, ""},
    {"\"foo\"", false, ""},        {"[Forms]![f]![t]", false, ""},       {"a.b.c", false, ""},
    {"Null", false, ""},
};

TEST(JetSqlScanner, SingleColumnReference) {
    for (const auto& c : kSingleCases) {
        SqlNameRef ref;
        bool single = IsSingleReference(Utf8ToText(c.Expression), ref);
        EXPECT_EQ(single, c.Single) << c.Expression;
        // Both must hold: back() needs a part to exist, and LastPart means something only for an
        // expected match.
        if (single && c.Single) {
            EXPECT_EQ(TextToUtf8(ref.Parts.back()), c.LastPart) << c.Expression;
        }
    }
    SqlNameRef star;
    ASSERT_TRUE(IsSingleReference(u"T.*", star));
    EXPECT_TRUE(star.Star);
    // The star is kept as a flag and not as a part, so only the table name remains.
    EXPECT_EQ(star.Parts, std::vector<Text>{u"T"});
}

TEST(JetSqlScanner, KeywordsWithoutLetterCase) {
    // The false cases are near misses: a keyword with one letter more, a mere beginning, an empty
    // word and a ligature outside ASCII.
    const struct {
        const char16_t* word;
        bool keyword;
    } cases[] = {
        {u"select", true}, {u"DistinctRow", true}, {u"OWNERACCESS", true},   {u"is", true},        {u"SELECTS", false},
        {u"I", false},     {u"", false},           {u"OWNERACCESSX", false}, {u"Customer", false}, {u"ﬀ", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsJetKeyword(c.word), c.keyword) << TextToUtf8(c.word);
}

}  // namespace
}  // namespace morvane
