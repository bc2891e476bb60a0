// The reader's own parsers: Jet text, stored properties (LvProp) and the password mark of the
// header. These run inside the reader on untrusted bytes, so damaged input matters most.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "jet/format/DatabaseHeader.h"
#include "jet/reading/JetFileSession.h"
#include "jet/reading/JetMessages.h"
#include "jet/format/JetText.h"
#include "jet/reading/SystemTables.h"
#include "jet/reading/WireValues.h"
#include "text/Text.h"

namespace morvane::jetreader {
namespace {

using jetformat::AnsiTextToUtf8;
using jetformat::AppendJetTextUtf8;
using jetformat::AssignJetTextUnits;
using jetformat::HeaderHasPassword;
using jetformat::HeaderHasSignature;
using jetformat::Jet4TextToUtf8;

using jetwire::WireBlock;

std::string Bytes(std::initializer_list<int> b) {
    std::string s;
    for (int x : b) s.push_back(static_cast<char>(x));
    return s;
}

std::string U16(const char16_t* text) {
    std::string s;
    for (const char16_t* p = text; *p; ++p) {
        s.push_back(static_cast<char>(*p & 0xFF));
        s.push_back(static_cast<char>(*p >> 8));
    }
    return s;
}

std::string Le16(unsigned v) { return Bytes({static_cast<int>(v & 0xFF), static_cast<int>(v >> 8)}); }
std::string Le32(unsigned v) {
    return Bytes({static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF),
                  static_cast<int>(v >> 24)});
}

TEST(JetReading, Jet4Text) {
    struct Case {
        const char* What;
        std::string Raw;
        const char* Utf8;
    } cases[] = {
        {"plain UCS-2", U16(u"Ab\u00e9"), "Ab\xc3\xa9"},
        {"compressed single bytes", Bytes({0xFF, 0xFE, 'H', 'i'}), "Hi"},
        {"compressed with a two-byte run", Bytes({0xFF, 0xFE, 'a', 0, 0x3D, 0xD8, 0x01, 0xDE, 0, 'b'}),
         "a\xf0\x9f\x98\x81"
         "b"},
        {"odd trailing byte dropped", Bytes({'x', 0, 'y'}), "x"},
        {"lone surrogate replaced", U16(u"\xD800z"), "\xef\xbf\xbdz"},
        {"plain UCS-2 with a surrogate pair after ASCII", U16(u"ab\U0001F601c"),
         "ab\xf0\x9f\x98\x81"
         "c"},
        {"a high surrogate at the end", U16(u"q\xDBFF"), "q\xef\xbf\xbd"},
        {"compressed bytes beyond ASCII", Bytes({0xFF, 0xFE, 'c', 0xE9, 0xFF}), "c\xc3\xa9\xc3\xbf"},
        {"a pair across an empty single-byte run", Bytes({0xFF, 0xFE, 0, 0x3D, 0xD8, 0, 0, 0x01, 0xDE}),
         "\xf0\x9f\x98\x81"},
        {"a high surrogate before single bytes", Bytes({0xFF, 0xFE, 0, 0x3D, 0xD8, 0, 'k'}), "\xef\xbf\xbdk"},
        {"a lone low surrogate, then an odd byte", Bytes({0xFF, 0xFE, 0, 0x01, 0xDE, 'z'}), "\xef\xbf\xbd"},
        {"a high surrogate last in compressed text", Bytes({0xFF, 0xFE, 'a', 0, 0x3D, 0xD8}), "a\xef\xbf\xbd"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Jet4TextToUtf8(c.Raw), c.Utf8) << c.What;
        // Appended behind what a batch holds already, the same bytes follow it.
        std::string batch = "\x01\x02";
        std::u16string units = u"left over";
        AppendJetTextUtf8(batch, units, c.Raw, false);
        EXPECT_EQ(batch, std::string("\x01\x02") + c.Utf8) << c.What;
        // As UTF-16 units (a batch's form) the same text, into room that held a longer one.
        std::u16string room = u"a longer text left over from the last row";
        AssignJetTextUnits(room, c.Raw, false);
        EXPECT_EQ(room, Utf8ToText(c.Utf8)) << c.What;
    }
    EXPECT_EQ(AnsiTextToUtf8(Bytes({'a', 0x80, 0xE9, 0x81})), "a\xe2\x82\xac\xc3\xa9\xc2\x81");
    std::u16string room = u"left over";
    AssignJetTextUnits(room, Bytes({'a', 0x80, 0xE9, 0x81}), true);
    EXPECT_EQ(room, u"a\u20AC\u00E9\u0081");
}

// A stored-properties blob: a name pool and one block per object or column.
std::string NamePool(std::initializer_list<const char16_t*> names) {
    std::string body;
    for (const char16_t* n : names) {
        std::string u = U16(n);
        body += Le16(static_cast<unsigned>(u.size())) + u;
    }
    return Le32(static_cast<unsigned>(body.size() + 6)) + Le16(0x80) + body;
}
std::string Entry(int type, unsigned nameIndex, const std::string& value) {
    return Le16(static_cast<unsigned>(8 + value.size())) + Bytes({0, type}) + Le16(nameIndex) +
           Le16(static_cast<unsigned>(value.size())) + value;
}
std::string Block(const char16_t* name, const std::string& entries) {
    std::string n = U16(name);
    std::string head = Le32(static_cast<unsigned>(6 + n.size())) + Le16(static_cast<unsigned>(n.size())) + n;
    return Le32(static_cast<unsigned>(6 + head.size() + entries.size())) + Le16(0) + head + entries;
}

TEST(JetReading, StoredPropertiesKeepStoredOrderAndTypes) {
    std::string blob =
        std::string("MR2\0", 4) + NamePool({u"Description", u"Required", u"ColumnWidth"}) +
        Block(u"", Entry(10, 0, U16(u"Lookup of kinds"))) +
        Block(u"Kind", Entry(3, 2, Le16(1440)) + Entry(1, 1, Bytes({1})) + Entry(12, 0, Bytes({0xFF, 0xFE, 'I', 'd'})));
    std::vector<WireBlock> blocks;
    ASSERT_TRUE(ParseLvProp(blob, false, blocks));
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].Name, "");
    ASSERT_EQ(blocks[0].Properties.size(), 1u);
    EXPECT_EQ(blocks[0].Properties[0].Name, "Description");
    EXPECT_EQ(blocks[0].Properties[0].Value.Bytes, "Lookup of kinds");
    EXPECT_EQ(blocks[1].Name, "Kind");
    ASSERT_EQ(blocks[1].Properties.size(), 3u);
    EXPECT_EQ(blocks[1].Properties[0].Name, "ColumnWidth");
    EXPECT_EQ(blocks[1].Properties[0].Value.Tag, jetwire::kInt);
    EXPECT_EQ(blocks[1].Properties[0].Value.Int, 1440);
    EXPECT_EQ(blocks[1].Properties[1].Value.Tag, jetwire::kBool);
    EXPECT_EQ(blocks[1].Properties[1].Value.Int, 1);
    EXPECT_EQ(blocks[1].Properties[2].Value.Bytes, "Id");
}

TEST(JetReading, DamagedStoredPropertiesAreRefusedNotLooped) {
    const std::string good = std::string("MR2\0", 4) + NamePool({u"Description"}) + Block(u"", Entry(10, 0, U16(u"x")));
    struct Case {
        const char* What;
        std::string Blob;
    } cases[] = {
        {"chunk of length 0 (the loop libmdb falls into)", std::string("MR2\0", 4) + Le32(0) + Le16(0x80)},
        {"entry of length 0", std::string("MR2\0", 4) + NamePool({u"A"}) + Le32(6 + 6 + 8) + Le16(0) + Le32(6) +
                                  Le16(0) + Le32(0) + Le32(0)},
        {"name index past the pool", std::string("MR2\0", 4) + NamePool({u"A"}) + Block(u"", Entry(10, 7, "zz"))},
        {"chunk longer than the blob", good.substr(0, good.size() - 3)},
        {"wrong magic", std::string("KKD\0", 4) + good.substr(4)},
    };
    for (const auto& c : cases) {
        std::vector<WireBlock> blocks;
        EXPECT_FALSE(ParseLvProp(c.Blob, false, blocks)) << c.What;
    }
    std::vector<WireBlock> none;
    EXPECT_TRUE(ParseLvProp("", false, none));
    EXPECT_TRUE(none.empty());
}

std::string FirstPage(const std::string& relative) {
    std::ifstream in(std::string(MORVANE_ACCESS_FIXTURES) + "/" + relative, std::ios::binary);
    std::string page(4096, '\0');
    in.read(page.data(), static_cast<std::streamsize>(page.size()));
    page.resize(static_cast<std::size_t>(in.gcount()));
    return page;
}

TEST(JetReading, PasswordMarkInTheHeader) {
    EXPECT_TRUE(HeaderHasPassword(FirstPage("mdb-reader/V2000-with-password.mdb")));
    for (const char* f : {"jackcess/queryTestV1997.mdb", "jackcess/queryTestV2000.mdb", "jackcess/queryTestV2003.mdb",
                          "jackcess/queryTestV2010.accdb", "mdb-reader/V2000-empty.mdb", "jackcess/testV1997.mdb",
                          "mdbtools-testdata/DateTestDatabase.mdb"})
        EXPECT_FALSE(HeaderHasPassword(FirstPage(f))) << f;
    EXPECT_FALSE(HeaderHasPassword(std::string(16, '\0')));
}

TEST(JetReading, SignatureOfTheHeader) {
    for (const char* f : {"jackcess/queryTestV1997.mdb", "jackcess/queryTestV2000.mdb", "jackcess/queryTestV2010.accdb",
                          "mdb-reader/V2000-with-password.mdb", "mdb-reader/office-agile-encrypted.accdb"})
        EXPECT_TRUE(HeaderHasSignature(FirstPage(f))) << f;
    const std::string good = FirstPage("jackcess/queryTestV2000.mdb");
    auto changed = [&](std::size_t at, char c) {
        std::string page = good;
        page[at] = c;
        return page;
    };
    const struct {
        const char* What;
        std::string Page;
    } refused[] = {
        {"zeros", std::string(4096, '\0')},
        {"not the first page's type", changed(0, '\x01')},
        {"one letter off", changed(4 + 9, 'j')},
        {"no NUL after it", changed(4 + 15, 'X')},
        {"cut inside the signature", good.substr(0, 12)},
        {"empty", std::string()},
    };
    for (const auto& r : refused) EXPECT_FALSE(HeaderHasSignature(r.Page)) << r.What;
}

TEST(JetReading, StoredQueriesGiveBackEachQuerysRowsAsAdded) {
    using jetwire::QueryRow;
    // Rows of two queries interleaved, with empty texts and an Order of raw bytes with a NUL.
    const std::vector<std::pair<std::int32_t, QueryRow>> added = {
        {7, {1, 0, "", "", "", ""}},
        {9, {5, 2, "", "tblA", "", ""}},
        {7, {6, 3, "[a].[b]", "b", "", std::string("\x01\0\x02", 3)}},
        {7, {4, 0, "x > 1", "", "alias", ""}},
        {9, {8, 1, "t.c", "", "", "D"}},
    };
    StoredQueries stored;
    for (const auto& [id, row] : added) stored.Add(id, row);
    stored.Settle();
    for (const std::int32_t id : {7, 9}) {
        std::vector<QueryRow> expected;
        for (const auto& [of, row] : added)
            if (of == id) expected.push_back(row);
        EXPECT_EQ(stored.Rows(id), expected) << id;
    }
    EXPECT_TRUE(stored.Rows(8).empty());
}

TEST(JetReading, SessionRefusesRequestsBeforeOpenAndGarbage) {
    JetFileSession session;
    for (std::string request :
         {std::string("C"), std::string("T\x03\0\0\0abc", 8), std::string("\x7f"), std::string()}) {
        std::string answer = session.Handle(request);
        ASSERT_FALSE(answer.empty());
        EXPECT_EQ(static_cast<unsigned char>(answer[0]), jetwire::kFailed);
    }
    std::string notJet = session.OpenBuffer(std::string(8192, 'x'));
    ASSERT_FALSE(notJet.empty());
    EXPECT_EQ(static_cast<unsigned char>(notJet[0]), jetwire::kFailed);
    // Zeros say Jet 3 with a password set to anything that reads the password first.
    const jetwire::Envelope zeros = jetwire::OpenEnvelope(JetFileSession().OpenBuffer(std::string(8192, '\0')));
    EXPECT_EQ(zeros.Status, jetwire::Envelope::kFailed);
    EXPECT_EQ(zeros.Kind, jetwire::FailureKind::NotJet) << zeros.Message;
}

}  // namespace
}  // namespace morvane::jetreader
