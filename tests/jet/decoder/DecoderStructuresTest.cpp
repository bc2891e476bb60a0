// The decoder on small files built page by page: the header and its mask, page scrambling,
// table definitions over several pages, usage maps, Jet 3 rows with a jump table, overflow and
// deleted rows, long values in each form, decimals; and each kind of damage there named.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PageBuilder.h"
#include "jet/decoder/JetDecodeError.h"
#include "jet/decoder/JetFile.h"
#include "jet/decoder/JetLongValue.h"
#include "jet/decoder/JetRows.h"
#include "jet/decoder/JetTableDef.h"
#include "jet/format/JetText.h"
#include "jet/format/FieldValues.h"
#include "jet/reading/WireValues.h"

namespace morvane::decodertest {
namespace {

using namespace jetdecoder;
using jetreader::NumericToString;
using jetreader::ToWireValue;
using B = PageBuilder;

// The failure of f as "kind: text", or "" when it did not throw.
template <class F>
std::string FailureOf(F&& f) {
    try {
        f();
    } catch (const DecodeError& e) {
        return std::to_string(static_cast<int>(e.Kind())) + ": " + e.what();
    }
    return "";
}
constexpr const char* kNotJet = "0: ";
constexpr const char* kEncrypted = "1: ";
constexpr const char* kDamaged = "2: ";
constexpr const char* kPassword = "3: ";

bool StartsWith(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }

TEST(JetDecoderHeader, FormatsKeysAndRefusals) {
    struct Case {
        const char* what;
        JetFormat format;
        std::uint32_t key;
        bool password;
        const char* given;    // the password the file is opened with
        const char* failure;  // kind prefix, or "" to open
    };
    const Case cases[] = {
        {"Jet 3", JetFormat::Jet3, 0, false, "", ""},
        {"Jet 4", JetFormat::Jet4, 0, false, "", ""},
        {"ACE 2016", JetFormat::Ace16, 0, false, "", ""},
        {"Jet 4 with scrambled pages", JetFormat::Jet4, 0x12345678, false, "", ""},
        {"Jet 3 with a password", JetFormat::Jet3, 0, true, "x", ""},
        {"Jet 3 with a password, none given", JetFormat::Jet3, 0, true, "", kPassword},
        {"Jet 3 with a password, another given", JetFormat::Jet3, 0, true, "X", kPassword},
        {"a password given for a file without one", JetFormat::Jet4, 0, false, "x", ""},
        {"ACE with a key and no encryption header", JetFormat::Ace14, 0x0badf00d, false, "", kEncrypted},
        // The first ACE format is the first whose key means encryption: its pages are not
        // scrambled the Jet way.
        {"ACE 2007 with a key and no encryption header", JetFormat::Ace12, 0x0badf00d, false, "", kEncrypted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        B b(c.format, 3, c.key, c.password);
        b.DataPage(2, 7);
        b.AddRow(2, "payload");
        const std::string bytes = b.Bytes();
        std::unique_ptr<JetFile> f;
        const std::string failure = FailureOf([&] { f = std::make_unique<JetFile>(bytes, c.given); });
        if (*c.failure) {
            EXPECT_TRUE(StartsWith(failure, c.failure)) << failure;
            continue;
        }
        ASSERT_EQ(failure, "");
        EXPECT_EQ(f->Format(), c.format);
        EXPECT_EQ(f->PageSize(), c.format == JetFormat::Jet3 ? 2048u : 4096u);
        EXPECT_EQ(f->PageCount(), 3u);
        EXPECT_EQ(f->DatabaseKey(), c.key);
        EXPECT_EQ(f->HasPassword(), c.password);
        // Scrambled or not, the page reads back in the clear.
        EXPECT_EQ(FindRow(*f, 2, 0, "t").Bytes, "payload");
    }
}

TEST(JetDecoderHeader, NotJetFilesAreRefusedAsSuch) {
    B good(JetFormat::Jet4, 2);
    // Bytes 1 and 0x14 lie before the masked area at 0x18, so they can be changed after the header
    // is masked. The third copy, at 4000 bytes, falls short of one 4096-byte page.
    std::string badMagic = good.Bytes();
    badMagic[1] = 0;
    std::string badVersion = good.Bytes();
    badVersion[0x14] = 9;
    const std::string onePage = good.Bytes().substr(0, 4000);
    const std::string tiny = "short";
    for (const std::string* bytes :
         std::initializer_list<const std::string*>{&badMagic, &badVersion, &onePage, &tiny}) {
        const std::string failure = FailureOf([&] { JetFile f(*bytes); });
        EXPECT_TRUE(StartsWith(failure, kNotJet)) << failure;
    }
    // A whole header and nothing after it is a Jet file with its pages missing.
    const JetFile headerOnly(good.Bytes().substr(0, 4096));
    EXPECT_EQ(headerOnly.PageCount(), 1u);
    // The header alone opens, so the error moves to the first read of a missing page and its kind
    // becomes damage.
    EXPECT_TRUE(StartsWith(FailureOf([&] { (void)ReadTableDef(headerOnly, "MSysObjects", 2); }), kDamaged));
}

TEST(JetDecoderPages, APagePastTheEndIsAnErrorNamingTheObject) {
    B b(JetFormat::Jet4, 3);
    const JetFile f(b.Bytes());
    EXPECT_EQ(f.Page(2, "x")->size(), 4096u);
    const std::string failure = FailureOf([&] { (void)f.Page(3, "usage map of Orders"); });
    EXPECT_EQ(failure, std::string(kDamaged) + "usage map of Orders: page 3 past the end of the file (3 pages)");
}

// A Jet 4 definition of n fixed Long columns named C0.., its usage map at map (row pointer).
std::string Jet4Definition(unsigned n, std::uint32_t map) {
    std::string d(0x3f, '\0');
    d[0] = 0x02;
    d[1] = 0x01;
    B::Put32(d, 0x10, 42);                             // rows
    B::Put16(d, 0x29, static_cast<std::uint16_t>(n));  // the most columns a row has
    B::Put16(d, 0x2b, 0);
    B::Put16(d, 0x2d, static_cast<std::uint16_t>(n));
    B::Put32(d, 0x37, map);
    for (unsigned i = 0; i < n; ++i) {
        std::string c(25, '\0');
        c[0] = jettype::kLong;
        B::Put16(c, 5, static_cast<std::uint16_t>(n - 1 - i));  // listed backwards
        c[15] = 0x01;
        B::Put16(c, 21, static_cast<std::uint16_t>(4 * (n - 1 - i)));
        B::Put16(c, 23, 4);
        d += c;
    }
    for (unsigned i = 0; i < n; ++i) {
        const std::string name = "C" + std::to_string(n - 1 - i);
        d += B::Le16(static_cast<std::uint16_t>(2 * name.size()));
        for (char ch : name) d += std::string{ch, '\0'};
    }
    return d;
}

// Lays a definition on page first and, past one page, on second.
void PlaceDefinition(B& b, const std::string& d, std::uint32_t first, std::uint32_t second) {
    const std::size_t ps = b.PageSize();
    b.Page(first).replace(0, std::min(ps, d.size()), d.substr(0, ps));
    if (d.size() > ps) {
        // The link is written after the definition's bytes because it replaces offsets 4 to 7 of
        // them, which Jet4Definition leaves zero.
        B::Put32(b.Page(first), 4, second);
        std::string& p = b.Page(second);
        p[0] = 0x02;
        p[1] = 0x01;
        // A continuation page has its own 8-byte start. The rest of the definition must fit in the
        // page size minus 8, or replace would grow the page and shift the pages behind it.
        p.replace(8, d.size() - ps, d.substr(ps));
    }
}

TEST(JetDecoderTableDef, ADefinitionOverTwoPagesReadsWholeAndInColumnOrder) {
    B b(JetFormat::Jet4, 6);
    b.DataPage(5, 0);
    // Byte 0 is the map type, bytes 1 to 4 the first page covered, then one bit per page; 0x08 is
    // bit 3. The length is given because the text holds zero bytes.
    const unsigned mapRow = b.AddRow(5, std::string("\0\0\0\0\0\x08", 6));  // type 0: page 3
    // A row pointer has the page in its upper 24 bits and the row in the low byte: row 0 of page 5
    // is 0x500.
    const std::string d = Jet4Definition(200, (5u << 8) | mapRow);
    ASSERT_GT(d.size(), 4096u);
    PlaceDefinition(b, d, 2, 4);
    const JetFile f(b.Bytes());
    const TableDef t = ReadTableDef(f, "Wide", 2);
    ASSERT_EQ(t.Columns.size(), 200u);
    EXPECT_EQ(t.NumRows, 42u);
    for (unsigned i = 0; i < 200; ++i) {
        EXPECT_EQ(t.Columns[i].Number, i);
        EXPECT_EQ(t.Columns[i].Name, "C" + std::to_string(i));
    }
    EXPECT_EQ(t.UsageMap, std::string("\0\0\0\0\0\x08", 6));
}

TEST(JetDecoderTableDef, DamagedDefinitionsAreNamedErrors) {
    struct Case {
        const char* what;
        void (*damage)(B&);
        const char* message;
    };
    // The good file has its definition on pages 2 and 4 and its map in row 0 of page 5. Entry k
    // stands at 0x3f + 25 * k with its column number 5 bytes in, so 199 written into entry 1,
    // which held 198, repeats entry 0. The pointer 0x900 is page 9 of a 6-page file, and 0x507 is
    // row 7 of page 5.
    const Case cases[] = {
        {"continuation loops", [](B& b) { B::Put32(b.Page(4), 4, 2); }, "definition pages loop at page 2"},
        {"continuation past the end", [](B& b) { B::Put32(b.Page(2), 4, 77); },
         "page 77 past the end of the file (6 pages)"},
        {"continuation not a definition", [](B& b) { b.Page(4)[0] = 0x01; }, "page 4 is not a table definition page"},
        {"more columns than fit", [](B& b) { B::Put16(b.Page(2), 0x2d, 250); },
         "column names past the end of the definition"},
        {"too many columns", [](B& b) { B::Put16(b.Page(2), 0x2d, 256); }, "256 columns"},
        {"index count past the definition", [](B& b) { B::Put32(b.Page(2), 0x33, 0x10000000); },
         "index count past the end"},
        {"a column number past the rows' columns", [](B& b) { B::Put16(b.Page(2), 0x3f + 5, 200); },
         "column number 200 past the rows' 200 columns"},
        {"two columns of one number", [](B& b) { B::Put16(b.Page(2), 0x3f + 25 + 5, 199); },
         "two columns numbered 199"},
        {"usage map page past the end", [](B& b) { B::Put32(b.Page(2), 0x37, 0x900); },
         "usage map of T: page 9 past the end"},
        {"usage map row not on the page", [](B& b) { B::Put32(b.Page(2), 0x37, 0x507); },
         "usage map of T: row 7 of page 5 not among its 1 rows"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        B b(JetFormat::Jet4, 6);
        b.DataPage(5, 0);
        b.AddRow(5, std::string("\0\0\0\0\0\x08", 6));
        PlaceDefinition(b, Jet4Definition(200, 5u << 8), 2, 4);
        c.damage(b);
        const JetFile f(b.Bytes());
        const std::string failure = FailureOf([&] { (void)ReadTableDef(f, "T", 2); });
        EXPECT_TRUE(StartsWith(failure, kDamaged)) << failure;
        EXPECT_NE(failure.find(c.message), std::string::npos) << failure;
    }
}

// A table of a fixed Long (number 0) and a variable Text (number 1), its data on the pages the
// map lists.
TableDef SmallTable(const std::string& map, std::uint32_t page = 9) {
    TableDef t;
    t.Name = "T";
    t.Page = page;
    t.NumVarCols = 1;
    ColumnDef id;
    id.Name = "Id";
    id.Type = jettype::kLong;
    id.Number = 0;
    id.Fixed = true;
    id.Size = 4;
    ColumnDef text;
    text.Name = "Text";
    text.Type = jettype::kText;
    text.Number = 1;
    text.VarIndex = 0;
    t.Columns = {id, text};
    t.UsageMap = map;
    return t;
}

// A Jet 4 row of SmallTable: id, then text (null when empty).
std::string Jet4Row(std::uint32_t id, const std::string& text) {
    // The text starts at 2 + 4 = 6. With "one", 6 bytes in UTF-16, eod is 12 and the row has 12 +
    // 2 + 2 + 2 + 1 = 19 bytes. The trailer is found from the row's end, so its order matters.
    std::string r = B::Le16(2) + B::Le32(id) + text;
    r += B::Le16(static_cast<std::uint16_t>(6 + text.size()));  // eod
    r += B::Le16(6);                                            // offset of column 0
    r += B::Le16(1);                                            // one variable column
    // A set bit means the column has a value. An empty text is written as null, so this helper
    // cannot make a text of length zero.
    r += static_cast<char>(text.empty() ? 0x01 : 0x03);         // null mask
    return r;
}

std::vector<std::string> Walk(const JetFile& f, const TableDef& t) {
    RowCursor cursor(f, t);
    std::vector<Field> fields;
    std::vector<std::string> out;
    while (cursor.Next(fields)) {
        const auto id = ToWireValue(f, t.Columns[0], fields[0], "T");
        const auto text = ToWireValue(f, t.Columns[1], fields[1], "T");
        out.push_back(std::to_string(id.Int) + (text.Tag == jetwire::kNull ? "/null" : "/" + text.Bytes));
    }
    return out;
}

std::string U16Text(const std::string& ascii) {
    std::string out;
    for (char c : ascii) out += std::string{c, '\0'};
    return out;
}

TEST(JetDecoderRows, DeletedRowsAreSkippedAndOverflowRowsReadWhereTheirPointerStands) {
    B b(JetFormat::Jet4, 12);
    b.DataPage(3, 9);
    b.DataPage(4, 9);
    b.DataPage(5, 8);  // another table's page the map lists by mistake: not read
    b.AddRow(5, Jet4Row(99, U16Text("other")));
    b.AddRow(3, Jet4Row(1, U16Text("one")));
    // Deleted has to win over overflow: otherwise the row's first four bytes would be taken for a
    // pointer.
    b.AddRow(3, Jet4Row(2, U16Text("gone")), kRowDeleted | kRowOverflow);
    // The moved row is itself flagged deleted, so the walk over page 4 passes it by and it is read
    // once, through the pointer on page 3.
    const unsigned moved = b.AddRow(4, Jet4Row(3, U16Text("moved")), kRowDeleted);
    b.AddRow(3, B::Le32((4u << 8) | moved), kRowOverflow);
    b.AddRow(3, Jet4Row(4, ""));
    b.AddRow(4, Jet4Row(5, U16Text("five")));
    const JetFile f(b.Bytes());
    // Type 0 map from page 0: pages 3, 4 and 5.
    const TableDef t = SmallTable(std::string("\0\0\0\0\0\x38", 6));
    EXPECT_EQ(Walk(f, t), (std::vector<std::string>{"1/one", "3/moved", "4/null", "5/five"}));
}

TEST(JetDecoderRows, TypeOneMapsListBitmapPages) {
    B b(JetFormat::Jet4, 12);
    // A bitmap page starts with type 0x05 and has its bits from offset 4 on. The byte at 4 + 1
    // covers pages 8 to 15, so 0x02 there is page 9.
    b.Page(10)[0] = 0x05;
    b.Page(10)[4 + 1] = 0x02;  // page 9 of the bitmap's range
    b.DataPage(9, 2);
    b.AddRow(9, Jet4Row(7, U16Text("x")));
    const JetFile f(b.Bytes());
    // After the type byte come the numbers of the bitmap pages, four bytes each, with 0 where a
    // range has none.
    TableDef t = SmallTable(std::string("\x01", 1) + B::Le32(10) + B::Le32(0), 2);
    EXPECT_EQ(Walk(f, t), (std::vector<std::string>{"7/x"}));

    // The second bitmap page covers pages from (4096 - 4) * 8 on: past this file.
    t.UsageMap = std::string("\x01", 1) + B::Le32(0) + B::Le32(10);
    // A bitmap page covers 4092 * 8 = 32736 pages, so the same bit reached through the second
    // entry means 32736 + 9 = 32745.
    EXPECT_EQ(FailureOf([&] { (void)Walk(f, t); }),
              std::string(kDamaged) + "usage map of T: page 32745 past the end of the file (12 pages)");
}

TEST(JetDecoderRows, DamagedPagesAndRowsAreNamedErrors) {
    struct Case {
        const char* what;
        std::string map;
        void (*damage)(B&);
        const char* message;
    };
    // The bit 0x10 in the second bitmap byte is page 8 + 4 = 12, one past the last. A table of
    // 3000 row offsets would end at 14 + 6000 = 6014 in a page of 4096 bytes. The pointer 0x4000
    // is row 0 of page 64. A count of 900 columns needs a null mask of 113 bytes in a row of 4.
    const Case cases[] = {
        {"map lists a page past the end", std::string("\0\0\0\0\0\0\x10", 7), [](B&) {},
         "usage map of T: page 12 past the end of the file (12 pages)"},
        {"unknown map type", std::string("\x07\0\0\0\0", 5), [](B&) {}, "unknown map type 7"},
        {"type 1 map names a non-bitmap page", std::string("\x01\x03\0\0\0", 5), [](B&) {},
         "page 3 is not a usage bitmap page"},
        {"row offset table past the page", std::string("\0\0\0\0\0\x08", 6),
         [](B& b) { B::Put16(b.Page(3), 0x0c, 3000); }, "row offset table past the page end"},
        {"row starts inside the offset table", std::string("\0\0\0\0\0\x08", 6),
         [](B& b) { B::Put16(b.Page(3), 0x0e, 0x0004); }, "outside the page"},
        {"overflow pointer past the end", std::string("\0\0\0\0\0\x08", 6),
         [](B& b) { b.AddRow(3, B::Le32(0x4000), kRowOverflow); }, "page 64 past the end"},
        {"overflow into another table", std::string("\0\0\0\0\0\x08", 6),
         [](B& b) {
             // Page 6 has owner 1 while the table's page is 9, so the pointer must be refused
             // although the row there is well formed.
             b.DataPage(6, 1);
             b.AddRow(6, Jet4Row(1, ""));
             b.AddRow(3, B::Le32(0x600), kRowOverflow);
         },
         "overflow page 6 is not a data page of the table"},
        {"variable offsets past the row", std::string("\0\0\0\0\0\x08", 6),
         [](B& b) {
             std::string r = Jet4Row(1, U16Text("ab"));
             // From the end, the null mask takes 1 byte, the column count 2 and the offset of
             // column 0 another 2, so size - 5 is that offset. The row has just 17 bytes.
             B::Put16(r, r.size() - 5, 400);
             b.AddRow(3, r);
         },
         "variable column outside the row"},
        {"null mask longer than the row", std::string("\0\0\0\0\0\x08", 6),
         [](B& b) { b.AddRow(3, B::Le16(900) + "xy"); }, "null mask past the row"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        B b(JetFormat::Jet4, 12);
        b.DataPage(3, 9);
        b.AddRow(3, Jet4Row(1, U16Text("one")));
        c.damage(b);
        const JetFile f(b.Bytes());
        const std::string failure = FailureOf([&] { (void)Walk(f, SmallTable(c.map)); });
        EXPECT_TRUE(StartsWith(failure, kDamaged)) << failure;
        EXPECT_NE(failure.find(c.message), std::string::npos) << failure;
    }
}

TEST(JetDecoderRows, Jet3RowsPast256BytesUseTheJumpTable) {
    // Three variable columns of 200 bytes each: offsets 1, 201, 401, eod 601; the row is 609
    // bytes, so two jump entries: column 2 is the first past 256, eod (3) the first past 512.
    TableDef t;
    t.Name = "J";
    t.NumVarCols = 3;
    for (std::uint16_t i = 0; i < 3; ++i) {
        ColumnDef c;
        c.Name = "V" + std::to_string(i);
        c.Type = jettype::kBinary;
        c.Number = i;
        c.VarIndex = i;
        t.Columns.push_back(c);
    }
    std::string row(1, '\x03');
    for (char ch : {'a', 'b', 'c'}) row += std::string(200, ch);
    const unsigned offsets[] = {1, 201, 401, 601};
    for (int i = 3; i >= 0; --i) row += static_cast<char>(offsets[i] & 0xFF);
    row += '\x03';  // second jump entry: eod
    row += '\x02';  // first jump entry: column 2
    row += '\x03';  // three variable columns
    row += '\x07';  // null mask
    ASSERT_EQ(row.size(), 609u);
    B b(JetFormat::Jet3, 2);
    const JetFile f(b.Bytes());
    std::vector<Field> fields;
    CrackRow(f, t, row, fields, "J");
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0].Bytes, std::string(200, 'a'));
    EXPECT_EQ(fields[1].Bytes, std::string(200, 'b'));
    EXPECT_EQ(fields[2].Bytes, std::string(200, 'c'));
}

TEST(JetDecoderRows, YesNoIsTheNullMaskBitAndMissingColumnsAreNull) {
    TableDef t = SmallTable("");
    ColumnDef flag;
    flag.Name = "Flag";
    flag.Type = jettype::kBool;
    flag.Number = 2;
    flag.Fixed = true;
    ColumnDef later;  // added after the rows were written
    later.Name = "Later";
    later.Type = jettype::kLong;
    later.Number = 3;
    later.Fixed = true;
    later.FixedOffset = 4;
    later.Size = 4;
    t.Columns.push_back(flag);
    t.Columns.push_back(later);
    B b(JetFormat::Jet4, 2);
    const JetFile f(b.Bytes());
    for (bool yes : {true, false}) {
        std::string row = Jet4Row(5, "");
        row[0] = 3;  // three columns in the row: Id, Text, Flag
        row.back() = static_cast<char>(yes ? 0x05 : 0x01);
        std::vector<Field> fields;
        CrackRow(f, t, row, fields, "T");
        EXPECT_EQ(ToWireValue(f, t.Columns[2], fields[2], "T").Int, yes ? 1 : 0);
        EXPECT_EQ(ToWireValue(f, t.Columns[2], fields[2], "T").Tag, jetwire::kBool);
        EXPECT_EQ(ToWireValue(f, t.Columns[3], fields[3], "T").Tag, jetwire::kNull);
    }
}

TEST(JetDecoderLongValues, InlineSinglePageAndChains) {
    B b(JetFormat::Jet4, 8);
    b.LongValuePage(5);
    b.LongValuePage(6);
    const unsigned single = b.AddRow(5, "single page value");
    // A chain row starts with the pointer to the next one, and 0 ends the chain. The last row is
    // added first because the one before it needs its row number.
    const unsigned last = b.AddRow(6, B::Le32(0) + "tail");
    const unsigned first = b.AddRow(5, B::Le32((6u << 8) | last) + "head-");
    // The pointer must name the row's number before AddRow returns it. Page 6 has one row by now,
    // so this becomes row 1, which the assertion below confirms.
    const unsigned loop = b.AddRow(6, B::Le32((6u << 8) | 1) + "again");  // points at itself
    ASSERT_EQ(loop, 1u);
    b.DataPage(7, 9);
    const unsigned foreign = b.AddRow(7, "not a long value");
    const JetFile f(b.Bytes());
    auto field = [](std::uint32_t word, std::uint32_t pointer, const std::string& data = "") {
        // Inline data follows a 12-byte header. The top two bits of word give the form: 0x80000000
        // inline, 0x40000000 a single row, neither a chain. The other bits are the length.
        return B::Le32(word) + B::Le32(pointer) + B::Le32(0) + data;
    };
    struct Case {
        const char* what;
        std::string field;
        const char* value;    // expected value, or nullptr for an error
        const char* message;  // part of the error
    };
    // The chain holds 5 + 4 = 9 bytes, so a declared 7 cuts it to head-ta and a declared 20 finds
    // it ended too early. The looping row gives 5 bytes a visit, so a declared 50 leads back to
    // it.
    const Case cases[] = {
        {"inline", field(0x80000005, 0, "hello"), "hello", ""},
        {"inline capped by its length", field(0x80000002, 0, "hello"), "he", ""},
        {"single page", field(0x40000000 | 17, (5u << 8) | single), "single page value", ""},
        {"chain of two rows", field(9, (5u << 8) | first), "head-tail", ""},
        {"chain read no further than declared", field(7, (5u << 8) | first), "head-ta", ""},
        {"empty", field(0, 0), "", ""},
        {"inline shorter than declared", field(0x80000009, 0, "hello"), nullptr, "shorter than its declared 9 bytes"},
        {"chain ends early", field(20, (5u << 8) | first), nullptr, "shorter than its declared 20 bytes"},
        {"chain loops", field(50, (6u << 8) | loop), nullptr, "long value chain loops at page 6"},
        {"pointer past the end", field(0x40000004, 0x3000), nullptr, "page 48 past the end of the file (8 pages)"},
        {"pointer at a data page", field(0x40000004, (7u << 8) | foreign), nullptr, "page 7 is not a long value page"},
        {"header cut short", "12345", nullptr, "long value header cut short"},
        {"both form bits", field(0xC0000004, 0), nullptr, "unknown form"},
        {"longer than the cap", field(0x3FFFFFFF, 0), nullptr, "too long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string value;
        const std::string failure = FailureOf([&] { value = ReadLongValue(f, c.field, 1u << 20, "Notes"); });
        if (c.value) {
            EXPECT_EQ(failure, "");
            EXPECT_EQ(value, c.value);
        } else {
            EXPECT_TRUE(StartsWith(failure, std::string(kDamaged) + "Notes: ")) << failure;
            EXPECT_NE(failure.find(c.message), std::string::npos) << failure;
        }
    }
}

TEST(JetDecoderValues, DecimalsAsText) {
    struct Case {
        const char* what;
        bool negative;
        std::uint32_t words[4];  // most significant first, as stored
        int scale;
        const char* text;
    };
    const Case cases[] = {
        {"integer", false, {0, 0, 0, 7}, 0, "7"},
        {"scale keeps trailing zeros", false, {0, 0, 0, 1250}, 2, "12.50"},
        {"leading zero before the point", false, {0, 0, 0, 5}, 2, "0.05"},
        {"negative", true, {0, 0, 0, 1}, 0, "-1"},
        {"zero with a scale", false, {0, 0, 0, 0}, 3, "0.000"},
        {"beyond 64 bits", false, {0, 0, 1, 0}, 0, "4294967296"},
        {"28 digits", false, {0, 0x204FCE5E, 0x3E250261, 0x0FFFFFFF}, 0, "9999999999999999999999999999"},
        {"full 128 bits",
         false,
         {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
         38,
         "3.40282366920938463463374607431768211455"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string b(1, c.negative ? '\x80' : '\0');
        for (std::uint32_t w : c.words) b += B::Le32(w);
        EXPECT_EQ(NumericToString(b, c.scale), c.text);
    }
    EXPECT_TRUE(StartsWith(FailureOf([] { (void)NumericToString("short", 0); }), kDamaged));
    EXPECT_EQ(jetformat::GuidText(std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10", 16)),
              "{04030201-0605-0807-090A-0B0C0D0E0F10}");
}

// A page source that counts its reads and can be told to fail.
class CountingSource final : public PageSource {
public:
    explicit CountingSource(std::string bytes) : mBytes(std::move(bytes)) {}
    std::uint64_t Size() const override { return mBytes.size(); }
    bool ReadAt(std::uint64_t offset, char* out, std::size_t size) override {
        ++Reads;
        if (Fail) return false;
        mBytes.copy(out, size, static_cast<std::size_t>(offset));
        return true;
    }
    int Reads = 0;
    bool Fail = false;

private:
    std::string mBytes;
};

TEST(JetDecoderPages, ReadOnDemandIntoABoundedCacheWhoseHandlesOutliveIt) {
    const std::uint32_t pages = JetFile::kCachedPages + 40;
    B b(JetFormat::Jet4, pages, 0x2468ace0);  // scrambled: unscrambled page by page as read
    for (std::uint32_t n = 1; n < pages; ++n) {
        b.DataPage(n, 9);
        b.AddRow(n, "row of page " + std::to_string(n));
    }
    auto owned = std::make_unique<CountingSource>(b.Bytes());
    CountingSource& source = *owned;
    const JetFile f(std::move(owned));
    const int opened = source.Reads;
    const PageBytes first = f.Page(1, "t");
    EXPECT_EQ(f.Page(1, "t"), first);  // from the cache
    EXPECT_EQ(source.Reads, opened + 1);
    for (std::uint32_t n = 2; n < pages; ++n)
        EXPECT_EQ(FindRow(f, n, 0, "t").Bytes, "row of page " + std::to_string(n));
    EXPECT_EQ(source.Reads, opened + static_cast<int>(pages) - 1);
    // Page 1 has left the cache; the handle still holds its bytes, and a new ask reads it again.
    EXPECT_EQ(FindRow(f, 1, 0, "t").Bytes, "row of page 1");
    EXPECT_EQ(source.Reads, opened + static_cast<int>(pages));
    EXPECT_NE(f.Page(1, "t"), first);
    EXPECT_EQ(first->substr(first->size() - 13), "row of page 1");
    // A page that cannot be read is named.
    source.Fail = true;
    const std::string failure = FailureOf([&] { (void)f.Page(3, "usage map of T"); });
    EXPECT_EQ(failure, std::string(kDamaged) + "usage map of T: page 3 cannot be read");
}

TEST(JetDecoderPages, TooLargeForTheFormatIsNamedAsSuch) {
    // A source that claims 2 GB and one page: only the header is read.
    class Huge final : public PageSource {
    public:
        explicit Huge(std::string header, std::uint64_t size) : mHeader(std::move(header)), mSize(size) {}
        std::uint64_t Size() const override { return mSize; }
        bool ReadAt(std::uint64_t offset, char* out, std::size_t size) override {
            if (offset + size > mHeader.size()) return false;
            mHeader.copy(out, size, static_cast<std::size_t>(offset));
            return true;
        }

    private:
        std::string mHeader;
        std::uint64_t mSize;
    };
    const std::string header = B(JetFormat::Jet4, 1).Bytes();
    EXPECT_EQ(FailureOf([&] { JetFile f(std::make_unique<Huge>(header, kMaxFileBytes)); }), "");
    const std::string failure = FailureOf([&] { JetFile f(std::make_unique<Huge>(header, kMaxFileBytes + 4096)); });
    EXPECT_EQ(failure,
              "4: the file is 2147487744 bytes, larger than the 2147483648 bytes (2 GB) a Jet database can hold");
}

// What the fixtures never show: a Jet 3 row just over 256 bytes whose one jump entry is the
// dummy (the offset table lies below the mark), a row written before a Yes/No column was
// added whose null mask ends before that column's bit, compressed text that switches to
// two-byte units after a 0 byte.
TEST(JetDecoderRows, Jet3DummyJumpEntryOfARowJustOver256Bytes) {
    TableDef t;
    t.Name = "J";
    t.NumVarCols = 1;
    ColumnDef c;
    c.Name = "V";
    c.Type = jettype::kBinary;
    t.Columns.push_back(c);
    // 1 count byte, 252 bytes of data (offsets 1 to 253), then eod, offset 0, the jump entry,
    // the variable column count and the null mask: 258 bytes, so one jump entry; everything
    // it could point at lies below 256, so it is the dummy (here 0, the number of column 0).
    std::string row(1, '\x01');
    row += std::string(252, 'v');
    row += '\xFD';  // eod 253
    row += '\x01';  // column 0 at 1
    row += '\x00';  // the dummy jump entry
    row += '\x01';  // one variable column
    row += '\x01';  // null mask
    ASSERT_EQ(row.size(), 258u);
    B b(JetFormat::Jet3, 2);
    const JetFile f(b.Bytes());
    std::vector<Field> fields;
    ASSERT_EQ(FailureOf([&] { CrackRow(f, t, row, fields, "J"); }), "");
    EXPECT_EQ(fields[0].Bytes, std::string(252, 'v'));
}

TEST(JetDecoderRows, TheNullMaskEndsWhereTheRowsColumnsEnd) {
    // A Long (number 0) and a Yes/No column numbered 8 (the numbers between belong to columns
    // deleted since): a row of two columns has a null mask of one byte, so the Yes/No column's
    // bit lies past it and its value is No. The byte after the row (the next row on the page)
    // has every bit set; it is not this row's mask.
    TableDef t;
    t.Name = "M";
    ColumnDef id;
    id.Name = "Id";
    id.Type = jettype::kLong;
    id.Number = 0;
    id.Fixed = true;
    id.Size = 4;
    ColumnDef flag;
    flag.Name = "Flag";
    flag.Type = jettype::kBool;
    flag.Number = 8;
    flag.Fixed = true;
    flag.FixedOffset = 4;
    t.Columns = {id, flag};
    const std::string page = B::Le16(2) + B::Le32(77) + B::Le16(0) + '\x01' + std::string(4, '\xFF');
    const std::string_view row = std::string_view(page).substr(0, 9);
    B b(JetFormat::Jet4, 2);
    const JetFile f(b.Bytes());
    std::vector<Field> fields;
    CrackRow(f, t, row, fields, "M");
    EXPECT_EQ(ToWireValue(f, t.Columns[0], fields[0], "M").Int, 77);
    EXPECT_TRUE(fields[1].Null);  // No: the row has no bit for it
    EXPECT_EQ(ToWireValue(f, t.Columns[1], fields[1], "M").Int, 0);
}

TEST(JetDecoderText, CompressedTextSwitchesToTwoByteUnitsAfterAZero) {
    const struct {
        const char* what;
        std::string raw;
        const char* utf8;
    } cases[] = {
        {"single bytes only",
         std::string("\xFF\xFE"
                     "abc"),
         "abc"},
        {"two-byte units after a 0",
         std::string("\xFF\xFE"
                     "ab\0\xA9\x03\xAC\x20",
                     9),
         "ab\u03A9\u20AC"},
        {"and back after the next 0",
         std::string("\xFF\xFE"
                     "a\0\xA9\x03\0z",
                     8),
         "a\u03A9z"},
        {"an odd last byte of the two-byte form is dropped",
         std::string("\xFF\xFE"
                     "x\0\x41",
                     5),
         "x"},
        {"not compressed: UCS-2", std::string("a\0\xA9\x03", 4), "a\u03A9"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(jetformat::Jet4TextToUtf8(c.raw), c.utf8) << c.what;
    }
}

}  // namespace
}  // namespace morvane::decodertest
