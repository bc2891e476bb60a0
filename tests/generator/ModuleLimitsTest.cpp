// What the module's text cannot hold as it stands: characters outside Windows-1252, source lines
// longer than the language takes, and enumerations without a member.
#include <gtest/gtest.h>

#include "GeneratorHarness.h"
#include "generator/ModuleText.h"

namespace morvane {
namespace {

using A = CDbMorvaneTestAccess;
using testkit::Harness;
using testkit::MemoryTable;

// Cuts at CR LF and keeps what follows the last one, so n separators give n + 1 parts: text that
// ends in CR LF yields a final empty line, and empty text yields one empty line.
std::vector<Text> SplitLines(const Text& text) {
    std::vector<Text> lines;
    std::size_t start = 0;
    for (;;) {
        const auto end = text.find(u"\r\n", start);
        lines.push_back(text.substr(start, end == Text::npos ? Text::npos : end - start));
        if (end == Text::npos) return lines;
        start = end + 2;
    }
}

// UTF-16 stores a character above U+FFFF as a high unit followed by a low one: U+1F600 is D83D
// DE00. A literal that begins with a low unit or ends with a high one has cut such a pair.
bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Reads a constant's lines back: every line within the limit, a literal on each that is whole
// (no lone quote, no half of a surrogate pair at its ends), "& _" on all but the last, the
// continued lines under the first line's quote. Gives the value, or fails the test.
Text ReadConstLines(const Text& lines, const Text& namePart, std::size_t* lineCount = nullptr) {
    const auto parts = SplitLines(lines);
    if (lineCount != nullptr) *lineCount = parts.size();
    Text value;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i + 1));
        const Text& line = parts[i];
        EXPECT_LE(line.size(), kMaxSourceLine);
        // The first line starts with the padded name part and the type. The others hold nothing
        // but spaces up to the continuation column before their quote.
        const Text lead = i == 0 ? namePart + u"As String = \"" : Text(kContinuationColumn, u' ') + u"\"";
        EXPECT_EQ(line.substr(0, lead.size()), lead);
        const bool last = i + 1 == parts.size();
        // The closing part takes one character on the last line and five on a continued one, which
        // is why a continued line holds four characters less.
        const Text tail = last ? u"\"" : u"\" & _";
        EXPECT_GE(line.size(), lead.size() + tail.size());
        // The sizes are unsigned, so the length computed below would wrap on a line that is too
        // short. The expectation above has already failed the test by then.
        if (line.size() < lead.size() + tail.size()) return value;
        EXPECT_EQ(line.substr(line.size() - tail.size()), tail);
        const Text body = line.substr(lead.size(), line.size() - lead.size() - tail.size());
        EXPECT_FALSE(body.empty());
        if (!body.empty()) {
            EXPECT_FALSE(IsLow(body.front())) << "a surrogate pair was split";
            EXPECT_FALSE(IsHigh(body.back())) << "a surrogate pair was split";
        }
        for (std::size_t k = 0; k < body.size(); ++k) {
            if (body[k] != u'"') {
                value.push_back(body[k]);
                continue;
            }
            // Inside a literal a quote is written twice. The extra step over the second one turns
            // a""b back into a"b.
            EXPECT_TRUE(k + 1 < body.size() && body[k + 1] == u'"') << "a lone quote at " << k;
            value.push_back(u'"');
            ++k;
        }
    }
    return value;
}

TEST(ModuleLimits, LongLiteralsAreContinuedWithinTheLineLimit) {
    // A name part that fills the column, as most do: the literal starts in column 73.
    const Text namePart = PadToColumn(u"Public Const QDEF_Orders_X");
    // As String = " takes 13 characters and the closing quote one: 1023 - 60 - 13 - 1 = 949.
    const std::size_t oneLine = kMaxSourceLine - namePart.size() - 13 - 1;  // 949
    // The most that 24 continuations hold: the first and the continued lines give 945
    // characters each, the last one 949.
    const std::size_t most = 24 * 945 + 949;
    // The expected line counts follow from the room of 945 and 949 characters. 1,000 quotes are
    // written as 2,000 characters and 1,050 surrogate pairs as 2,100; two lines hold at most 945 +
    // 949 = 1,894, so both need a third.
    const struct {
        Text value;
        std::size_t lines;
        const char* shows;
    } cases[] = {
        {Text(oneLine, u'x'), 1, "a line of exactly 1,023 characters stays whole"},
        {Text(oneLine + 1, u'x'), 2, "one more character continues it"},
        {Text(1000, u'"'), 3, "doubled quotes are never split"},
        {[] {
             Text t;
             for (int i = 0; i < 1050; ++i) t += u"\U0001F600";
             return t;
         }(),
         3, "nor surrogate pairs"},
        {Text(most, u'y'), 25, "24 continuations"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        // The result is empty when the value needs more continuations than allowed, so it is
        // tested before it is dereferenced.
        const auto text = ConstLineText(namePart, c.value);
        ASSERT_TRUE(text.has_value());
        std::size_t lines = 0;
        EXPECT_EQ(ReadConstLines(*text, namePart, &lines), c.value);
        EXPECT_EQ(lines, c.lines);
    }
    // The limit is 24 * 945 + 949 = 23,629 characters; one more has no line left to go to.
    EXPECT_FALSE(ConstLineText(namePart, Text(most + 1, u'y')).has_value()) << "a 25th continuation is refused";
    EXPECT_EQ(*ConstLineText(namePart, u"tblCustomer"), namePart + u"As String = \"tblCustomer\"")
        << "a short value: the usual line";
}

TEST(ModuleLimits, ALongFieldNameIsContinuedAndATooLongOneLeftOutWithAWarning) {
    Harness h;
    // The name part is 13 + 255 characters and two spaces, 270 in all. That leaves 1023 - 270 - 13
    // - 1 = 739 characters for the literal, so 901 need a second line.
    const Text alias(901, u'A');
    auto& q = h.db->AddQuery(u"qryOrders");
    q.AddField(u"lngOrderId");
    q.AddField(alias);
    // Longer than the 23,629 characters that 25 lines hold even behind a short name part.
    q.AddField(Text(30000, u'B'));
    q.AddField(u"strLast");
    h.Run();
    // The module is written in Windows-1252, but this schema is plain ASCII, whose bytes are the
    // same in UTF-8.
    const Text qry = Utf8ToText(h.Body(h.Qry()));
    // The 901-character alias: its constant's name is cut to 255 characters.
    const Text namePart = PadToColumn(u"Public Const " + Left(u"QDEF_Orders_" + alias, 255));
    const auto at = qry.find(namePart + u"As String = \"");
    ASSERT_NE(at, Text::npos) << TextToUtf8(qry.substr(0, 400));
    // A continued line ends in " & _ and not in a quote before CR LF, so the first match is the
    // end of the whole constant. The quote itself is included in the range read back.
    const auto end = qry.find(u"\"\r\n", at);
    std::size_t lines = 0;
    EXPECT_EQ(ReadConstLines(qry.substr(at, end + 1 - at), namePart, &lines), alias);
    EXPECT_EQ(lines, 2u);
    for (const Text& line : SplitLines(qry)) EXPECT_LE(line.size(), kMaxSourceLine);

    EXPECT_EQ(qry.find(u"BBBB"), Text::npos) << "the 30,000-character name is left out";
    EXPECT_NE(qry.find(u"Public Const QDEF_Orders_strLast "), Text::npos) << "the fields after it are written";
    Text tooLong;
    for (const auto& w : h.debug->OfKind(u"warn")) {
        // Names cut or renamed may warn as well, so the messages are narrowed to the routine that
        // leaves constants out.
        if (w.Function == u"CDbMorvane.ConstLine") tooLong += w.Message + u"\n";
    }
    EXPECT_NE(tooLong.find(u"Query qryOrders"), Text::npos) << TextToUtf8(tooLong);
    EXPECT_NE(tooLong.find(u"30000 characters"), Text::npos) << TextToUtf8(tooLong);
    EXPECT_EQ(h.generator->Outcome().State, RunState::Written);
}

TEST(ModuleLimits, QuotedNamesOutsideWindows1252AreCountedOnceEach) {
    Harness h;
    h.db->AddTable(u"tbl日本").AddField(u"lngId");
    h.db->AddTable(u"tbl中国").AddField(u"名前");
    h.db->AddTable(u"tblGröße").AddField(u"Maß €");
    auto& q = h.db->AddQuery(u"qryOrders");
    q.AddField(u"Größe");
    q.AddParameter(u"[Datum Ω]");
    h.Run();
    // The four are both table names, the field of the second table and the parameter. Umlauts, ß
    // and € exist in Windows-1252 and do not count.
    EXPECT_EQ(h.generator->Outcome().UnmatchableNames, 4);
    std::vector<Text> named;
    for (const auto& w : h.debug->OfKind(u"warn")) {
        if (w.Function == u"CDbMorvane.ConstLine") named.push_back(w.Message);
    }
    ASSERT_EQ(named.size(), 4u);
    const char16_t* values[] = {u"tbl日本", u"tbl中国", u"名前", u"Datum Ω"};
    // The warnings follow the walk: tables with their fields first, then queries. The parameter is
    // quoted without its brackets.
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NE(named[i].find(u"The name " + Text(values[i]) + u" "), Text::npos) << TextToUtf8(named[i]);
    }
    // What the module holds: the code page's "?" for what it cannot hold, in the values only.
    const std::string tbl = h.Tbl();
    EXPECT_NE(tbl.find("As String = \"tbl??\""), std::string::npos);
    // Each of the two characters is cleaned to an underscore, giving TDEF_ plus two. The second
    // table cleans to the same name and gets _2, hence four underscores before the digit.
    EXPECT_NE(tbl.find("Public Const TDEF___ "), std::string::npos);
    EXPECT_NE(tbl.find("Public Const TDEF____2 "), std::string::npos) << "the two names are told apart as written";
}

TEST(ModuleLimits, EnumerationMembersAreUniqueAsTheyAreWritten) {
    Harness h;
    auto& t = h.db->AddTable(u"tblGreek").Description(u"TypeTable");
    t.AddField(u"lngId");
    t.AddField(u"strType");
    t.AddRecord({1, u"Ωmega"}).AddRecord({2, u"Σmega"}).AddRecord({3, u"x\U0001F600"}).AddRecord({4, u"xπ"});
    h.Run();
    // Names are cleaned before they are compared: Ωmega and Σmega both become _mega, and the
    // second gets _2. The surrogate pair in the third name gives a single underscore, so it meets
    // xπ at x_. A member that starts with an underscore is put in brackets.
    EXPECT_EQ(h.Body(h.Tbl()).substr(h.Body(h.Tbl()).find("\r\nPublic Enum")),
              "\r\nPublic Enum gt_Greek\r\n  [_mega] = 1\r\n  [_mega_2] = 2\r\n  x_ = 3\r\n  x__2 = 4\r\nEnd Enum\r\n");
    EXPECT_EQ(h.Tbl().find('?'), std::string::npos) << "no name is written as \"?\"";
}

TEST(ModuleLimits, AnEnumerationWithoutMemberIsNamedInOneWarning) {
    // An id that is no whole number gives no member. The warning is expected when no member
    // remains at all, not once per record left out.
    const struct {
        const char* shows;
        std::vector<Variant> ids;
        int warnings;
    } cases[] = {
        {"yes/no ids", {Variant(true), Variant(false)}, 1},
        {"date ids", {Variant(DateValue{45000.0}), Variant(DateValue{45001.5})}, 1},
        {"no records", {}, 1},
        {"one whole-number id among them", {Variant(true), Variant(3)}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        Harness h;
        auto& t = h.db->AddTable(u"tblFlags").Description(u"TypeTable");
        t.AddField(u"lngId");
        t.AddField(u"strType");
        for (const auto& id : c.ids) t.AddRecord({id, u"Name"});
        // The enumeration is written here without a run, so the names of the module are reset by
        // hand first.
        A::BeginModule(*h.generator);
        (void)A::WriteTypeEnum(*h.generator, t);
        int empty = 0;
        for (const auto& w : h.debug->OfKind(u"warn")) {
            // Other warnings may be recorded for these tables; the ones about a missing member are
            // counted.
            if (w.Message.find(u"no member") == Text::npos) continue;
            ++empty;
            EXPECT_NE(w.Message.find(u"tblFlags"), Text::npos);
            EXPECT_NE(w.Message.find(u"gt_Flags"), Text::npos);
        }
        EXPECT_EQ(empty, c.warnings);
    }
}

}  // namespace
}  // namespace morvane
