// The reader session over a backend made in memory: what the session makes of the raw fields
// any IJetBackend hands out (values of every kind, Yes/No from one byte, missing columns,
// long values capped by their header), and how the backend's failures become answers. The
// same session answers through libmdb in the fixture tests.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <new>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "jet/reading/JetMessages.h"
#include "jet/engine/JetSchemaEngine.h"
#include "jet/reading/JetFileSession.h"
#include "jet/reading/JetBackend.h"
#include "platform/DatabaseFile.h"
#include "text/Err.h"
#include "text/Text.h"
#include "support/SharedFixtures.h"
#include "support/TempDir.h"

namespace morvane::jetreader {
namespace {

using namespace jetwire;

std::string Ucs2(std::string_view ascii) {
    std::string out;
    for (char c : ascii) out += {c, '\0'};
    return out;
}
std::string Le(std::uint64_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return out;
}
// A row field: present with its bytes, or Null (std::nullopt).
using Row = std::vector<std::optional<std::string>>;

struct FakeTable {
    TableDef Def;
    std::vector<Row> Rows;
    std::map<std::size_t, std::string> LongValues;  // by column: what the long value holds
    int DamagedField = -1;                          // a column whose field lies outside its page
    int DamagedRow = -1;                            // ... in this row only (-1: in every row)
    bool Endless = false;                           // the walk gives its first row again and again
};

class FakeBackend final : public IJetBackend {
public:
    std::optional<FileFormat> Format = FileFormat{JetVersion::Jet4, 4096, 3, false};
    std::map<std::uint32_t, FakeTable> Tables;  // by page
    std::vector<std::uint32_t>* LongValueAsks = nullptr;
    bool RefusesMemory = false;                         // opening a table fails for want of memory
    std::vector<std::uint32_t>* OpenedPages = nullptr;  // the definition pages opened, in turn

    std::string Password;  // the last one the session passed on
    std::optional<FileFormat> OpenFile(const std::string&, std::string_view password) override {
        Password = password;
        return Format;
    }
    std::optional<FileFormat> OpenBuffer(std::string_view, std::string_view password) override {
        Password = password;
        return Format;
    }
    std::unique_ptr<IJetTable> OpenTable(const std::string& name, std::uint32_t page) override {
        if (RefusesMemory) throw std::bad_alloc();
        if (OpenedPages) OpenedPages->push_back(page);
        auto it = Tables.find(page);
        if (it == Tables.end()) throw DamagedFile("table definition of " + name + " unreadable");
        return std::make_unique<Table>(it->second, LongValueAsks);
    }

private:
    class Table final : public IJetTable {
    public:
        Table(const FakeTable& t, std::vector<std::uint32_t>* asks) : mT(t), mAsks(asks) {}
        const TableDef& Definition() const override { return mT.Def; }
        bool NextRow() override {
            if (mT.Endless && !mT.Rows.empty()) mNext = 0;
            if (mNext >= mT.Rows.size()) return false;
            const Row& row = mT.Rows[mNext++];
            mFields.assign(mT.Def.Columns.size(), RawField{});
            for (std::size_t c = 0; c < row.size(); ++c)
                if (row[c]) mFields[c] = RawField{false, *row[c]};
            return true;
        }
        const RawField& Field(std::size_t column) const override {
            if (static_cast<int>(column) == mT.DamagedField &&
                (mT.DamagedRow < 0 || static_cast<std::size_t>(mT.DamagedRow) + 1 == mNext))
                throw DamagedFile("field out of page");
            return mFields.at(column);
        }
        std::string ReadLongValue(std::size_t column, std::uint32_t maxBytes) override {
            if (mAsks) mAsks->push_back(maxBytes);
            return mT.LongValues.at(column).substr(0, maxBytes);
        }
        std::string NumericText(std::size_t) override { return "-12.50"; }

    private:
        const FakeTable& mT;
        std::vector<std::uint32_t>* mAsks;
        std::size_t mNext = 0;
        std::vector<RawField> mFields;
    };
};

ColumnDef Col(std::string name, std::uint8_t type, std::int32_t size = 0) {
    return ColumnDef{std::move(name), type, size, type <= jettype::kDateTime, false, 0, 0};
}

// A file with a catalog of one table (tblThing, page 10) and one query without rows.
std::unique_ptr<FakeBackend> OneTableFile(std::vector<std::uint32_t>* asks = nullptr) {
    auto b = std::make_unique<FakeBackend>();
    b->LongValueAsks = asks;
    FakeTable& objects = b->Tables[kCatalogPage];
    objects.Def = {"MSysObjects",
                   2,
                   {Col("Id", jettype::kLong), Col("NAME", jettype::kText), Col("type", jettype::kInt),
                    Col("Flags", jettype::kLong), Col("DateCreate", jettype::kDateTime)}};
    double created = 45000.5;
    std::string date(reinterpret_cast<const char*>(&created), 8);
    objects.Rows = {{Le(10, 4), Ucs2("tblThing"), Le(1, 2), Le(0x80000000u, 4), date},
                    {Le(0x80000008u, 4),
                     std::string("\xFF\xFE"
                                 "qryA",
                                 6),
                     Le(5, 2), Le(16, 4), std::nullopt}};
    FakeTable& thing = b->Tables[10];
    thing.Def = {
        "tblThing",
        2,
        {Col("ysnDone", jettype::kBool), Col("intN", jettype::kInt), Col("memNote", jettype::kMemo),
         Col("decPrice", jettype::kNumeric, 17), Col("guidId", jettype::kRepId, 16), Col("curCost", jettype::kMoney)}};
    thing.Rows = {{std::string(1, '\1'), Le(0xFFFE, 2), Le(10, 4) + std::string(8, '\0'), std::string(17, '\0'),
                   std::string("\x78\x56\x34\x12\x34\x12\x78\x56\x01\x02\x03\x04\x05\x06\x07\x08", 16), Le(12345, 8)},
                  {std::string(1, '\0')}};       // written before the other columns existed
    thing.LongValues[2] = Ucs2("Hello, world");  // longer than the 10 bytes its header declares
    return b;
}

template <class Answer>
Answer Ask(JetFileSession& s, const Request& q) {
    const std::string payload = s.Handle(EncodeRequest(q));
    const Envelope e = OpenEnvelope(payload);
    EXPECT_EQ(e.Status, Envelope::kOk) << e.Message;
    Answer a;
    EXPECT_TRUE(DecodeAnswer(e.Body, a));
    return a;
}

Envelope AskFailing(JetFileSession& s, const Request& q) { return OpenEnvelope(s.Handle(EncodeRequest(q))); }

std::string Opened(JetFileSession& s) {
    std::string page(4096, '\0');
    page.replace(4, 16, std::string("Standard Jet DB\0", 16));
    page[0x14] = '\x7F';  // no version the password check knows
    return s.OpenBuffer(page);
}

TEST(JetSession, DecodesTheFieldsEveryBackendHandsOut) {
    std::vector<std::uint32_t> asks;
    JetFileSession s(OneTableFile(&asks));
    ASSERT_EQ(OpenEnvelope(Opened(s)).Status, Envelope::kOk);

    const auto cat = Ask<CatalogAnswer>(s, CatalogRequest{});
    ASSERT_EQ(cat.Entries.size(), 2u);
    EXPECT_EQ(cat.Entries[0].Name, "tblThing");  // columns found without ASCII letter case
    EXPECT_EQ(cat.Entries[0].Type, 1);
    EXPECT_EQ(cat.Entries[0].Flags, static_cast<std::int32_t>(0x80000000u));
    EXPECT_EQ(cat.Entries[0].DateCreate.Tag, kDate);
    EXPECT_EQ(cat.Entries[1].Name, "qryA");  // compressed text
    EXPECT_EQ(cat.Entries[1].DateCreate.Tag, kNull);

    const auto table = Ask<TableAnswer>(s, TableRequest{"tblThing"});
    EXPECT_EQ(table.Rows, 2u);
    ASSERT_EQ(table.Columns.size(), 6u);
    EXPECT_EQ(table.Columns[3].Name, "decPrice");
    EXPECT_EQ(table.Columns[3].Type, jettype::kNumeric);

    const auto cursor = Ask<RecordsAnswer>(s, RecordsRequest{"tblThing"});
    const auto batch = Ask<NextAnswer>(s, NextRequest{cursor.Cursor, 10});
    EXPECT_TRUE(batch.Done);
    ASSERT_EQ(batch.Rows, 2u);
    ASSERT_EQ(batch.Columns, 6u);
    Reader r(batch.Values);
    std::vector<WireValue> v;
    for (int i = 0; i < 12; ++i) v.push_back(r.Value());
    EXPECT_EQ(v[0], (WireValue{kBool, 1, 0, ""}));
    EXPECT_EQ(v[1], (WireValue{kInt, -2, 0, ""}));
    EXPECT_EQ(v[2], (WireValue{kText, 0, 0, "Hello"}));  // capped by the declared length
    EXPECT_EQ(asks, std::vector<std::uint32_t>{10});
    EXPECT_EQ(v[3], (WireValue{kText, 0, 0, "-12.50"}));
    EXPECT_EQ(v[4], (WireValue{kText, 0, 0, "{12345678-1234-5678-0102-030405060708}"}));
    EXPECT_EQ(v[5], (WireValue{kCurrency, 12345, 0, ""}));
    EXPECT_EQ(v[6], (WireValue{kBool, 0, 0, ""}));
    for (int i = 7; i < 12; ++i) EXPECT_EQ(v[i].Tag, kNull) << i;  // columns the row lacks
    EXPECT_EQ(Ask<NextAnswer>(s, NextRequest{cursor.Cursor, 10}).Rows, 0u);
}

// A cursor with a column mask sends the chosen columns' values as the whole row has them, and
// decodes nothing else: a long value left out is not read, a damaged field left out fails
// nothing. A mask that does not fit the table is not understood.
TEST(JetSession, AColumnMaskSendsTheChosenColumnsOnly) {
    std::vector<std::uint32_t> asks;
    auto backend = OneTableFile(&asks);
    backend->Tables[10].Rows[0][3] = std::string(3, '\x01');  // a numeric cut short
    JetFileSession s(std::move(backend));
    ASSERT_EQ(OpenEnvelope(Opened(s)).Status, Envelope::kOk);
    const auto cursor = Ask<RecordsAnswer>(s, RecordsRequest{"tblThing", std::string("\x00\x01\x00\x00\x01\x01", 6)});
    const auto batch = Ask<NextAnswer>(s, NextRequest{cursor.Cursor, 10});
    ASSERT_EQ(batch.Rows, 2u);
    ASSERT_EQ(batch.Columns, 3u);
    Reader r(batch.Values);
    std::vector<WireValue> v;
    for (int i = 0; i < 6; ++i) v.push_back(r.Value());
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(v[0], (WireValue{kInt, -2, 0, ""}));
    EXPECT_EQ(v[1], (WireValue{kText, 0, 0, "{12345678-1234-5678-0102-030405060708}"}));
    EXPECT_EQ(v[2], (WireValue{kCurrency, 12345, 0, ""}));
    for (int i = 3; i < 6; ++i) EXPECT_EQ(v[i].Tag, kNull) << i;  // columns the second row lacks
    EXPECT_TRUE(asks.empty());                                    // the memo was left out, so never read

    // No column chosen: rows without values.
    const auto none = Ask<RecordsAnswer>(s, RecordsRequest{"tblThing", std::string(6, '\0')});
    const auto empty = Ask<NextAnswer>(s, NextRequest{none.Cursor, 10});
    EXPECT_EQ(empty.Rows, 2u);
    EXPECT_EQ(empty.Columns, 0u);
    EXPECT_TRUE(empty.Values.empty());

    for (const std::string& mask :
         {std::string(5, '\x01'), std::string(7, '\x01'), std::string("\x01\x01\x02\x01\x01\x01")}) {
        EXPECT_EQ(AskFailing(s, RecordsRequest{"tblThing", mask}).Kind, FailureKind::Protocol) << mask.size();
    }
}

TEST(JetSession, BackendFailuresBecomeAnswersNamingWhatFailed) {
    struct Case {
        const char* What;
        std::function<void(FakeBackend&)> Damage;
        FailureKind Kind;
        const char* Message;
    };
    const std::vector<Case> cases = {
        {"field outside its page", [](FakeBackend& b) { b.Tables[10].DamagedField = 1; }, FailureKind::Damaged,
         "field out of page"},
        {"fixed field cut short", [](FakeBackend& b) { b.Tables[10].Rows[0][1] = std::string(1, '\x01'); },
         FailureKind::Damaged, "tblThing, column intN: fixed field cut short"},
        {"long value beyond the cap",
         [](FakeBackend& b) { b.Tables[10].Rows[0][2] = Le(0x3FFFFFFF, 4) + std::string(8, '\0'); },
         FailureKind::Damaged, "tblThing, column memNote: long value too long"},
        {"long value header cut short", [](FakeBackend& b) { b.Tables[10].Rows[0][2] = std::string(4, '\x05'); },
         FailureKind::Damaged, "tblThing, column memNote: long value header cut short"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        auto backend = OneTableFile();
        c.Damage(*backend);
        JetFileSession s(std::move(backend));
        ASSERT_EQ(OpenEnvelope(Opened(s)).Status, Envelope::kOk);
        const auto cursor = Ask<RecordsAnswer>(s, RecordsRequest{"tblThing"});
        const Envelope e = AskFailing(s, NextRequest{cursor.Cursor, 10});
        EXPECT_EQ(e.Status, Envelope::kFailed);
        EXPECT_EQ(e.Kind, c.Kind);
        EXPECT_EQ(e.Message, c.Message);
    }

    JetFileSession s(OneTableFile());
    EXPECT_EQ(AskFailing(s, CatalogRequest{}).Kind, FailureKind::Protocol);  // not open yet
    ASSERT_EQ(OpenEnvelope(Opened(s)).Status, Envelope::kOk);
    EXPECT_EQ(OpenEnvelope(Opened(s)).Message, "already open");
    const Envelope missing = AskFailing(s, TableRequest{"tblGone"});
    EXPECT_EQ(missing.Kind, FailureKind::NotFound);
    EXPECT_EQ(missing.Message, "no table tblGone");
    EXPECT_EQ(AskFailing(s, NextRequest{99, 1}).Message, "no such cursor");

    auto notJet = std::make_unique<FakeBackend>();
    notJet->Format.reset();
    JetFileSession refused(std::move(notJet));
    EXPECT_EQ(OpenEnvelope(Opened(refused)).Kind, FailureKind::NotJet);
    auto encrypted = std::make_unique<FakeBackend>();
    encrypted->Format->Encrypted = true;
    encrypted->Format->Encryption = "this kind of encryption is not supported (extensible encryption)";
    JetFileSession locked(std::move(encrypted));
    const Envelope unsupported = OpenEnvelope(Opened(locked));
    EXPECT_EQ(unsupported.Kind, FailureKind::Encrypted);
    EXPECT_EQ(unsupported.Message, "this kind of encryption is not supported (extensible encryption)");
}

// The open request's password goes to the backend as it is; the backend's refusal is a
// Password failure whose text never holds it, and after it no request is answered from the file.
TEST(JetSession, PasswordGoesToTheBackendAndARefusalIsAPasswordFailure) {
    MORVANE_NEEDS_ACCESS_FIXTURES();
    auto backend = std::make_unique<FakeBackend>();
    FakeBackend* seen = backend.get();
    backend->Format->PasswordRejected = true;
    JetFileSession s(std::move(backend));
    const std::string path = MORVANE_ACCESS_FIXTURES "/mdb-reader/V2000-with-password.mdb";
    const Envelope refused =
        OpenEnvelope(s.Handle(EncodeRequest(OpenRequest{path, Secret::FromUtf8("s3cr\xc3\xa9t-Zq")})));
    EXPECT_EQ(refused.Kind, FailureKind::Password);
    EXPECT_EQ(refused.Message.find("s3cr"), std::string::npos);
    EXPECT_EQ(seen->Password, "s3cr\xc3\xa9t-Zq");
    EXPECT_NE(AskFailing(s, CatalogRequest{}).Status, Envelope::kOk);
}

// The open reads the catalog and nothing else: the saved queries' rows are read when the first
// query is asked for, and a failure there is the answer to every query, not to the open.
TEST(JetSession, TheOpenReadsTheCatalogOnly) {
    std::vector<std::uint32_t> opened;
    auto backend = OneTableFile();
    backend->OpenedPages = &opened;
    // MSysQueries on a page that holds no definition.
    backend->Tables[kCatalogPage].Rows.push_back({Le(20, 4), Ucs2("MSysQueries"), Le(1, 2), Le(0x80000002u, 4), {}});
    backend->Tables[kCatalogPage].Def.Rows = 3;  // the catalog's definition counts its rows
    JetFileSession s(std::move(backend));
    ASSERT_EQ(OpenEnvelope(Opened(s)).Status, Envelope::kOk);
    EXPECT_EQ(s.Catalog().Entries.size(), 3u);
    EXPECT_EQ(opened, std::vector<std::uint32_t>{kCatalogPage});
    for (int ask = 0; ask < 2; ++ask) {
        try {
            (void)s.Query(QueryRequest{static_cast<std::int32_t>(0x80000008u)});
            ADD_FAILURE() << "answered from rows never read";
        } catch (const ReadFailure& f) {
            EXPECT_EQ(f.Kind, FailureKind::Damaged);
            EXPECT_EQ(f.Message, "table definition of MSysQueries unreadable");
        }
    }
    EXPECT_EQ(opened, (std::vector<std::uint32_t>{kCatalogPage, 20}));  // tried once
}

// The first query asked is answered from its own rows, whatever the other queries' rows hold;
// every later question reads every row, and a damaged one is then the answer to all of them.
TEST(JetSession, TheFirstQueryIsAnsweredFromItsOwnRowsAndLaterOnesFromAll) {
    constexpr std::int32_t kA = static_cast<std::int32_t>(0x80000008u), kB = static_cast<std::int32_t>(0x80000009u);
    auto file = [&] {
        auto backend = OneTableFile();
        auto& catalog = backend->Tables[kCatalogPage];
        catalog.Rows.push_back({Le(20, 4), Ucs2("MSysQueries"), Le(1, 2), Le(0x80000002u, 4), {}});
        catalog.Rows.push_back({Le(static_cast<std::uint32_t>(kB), 4), Ucs2("qryB"), Le(5, 2), Le(16, 4), {}});
        catalog.Def.Rows = 4;
        FakeTable& queries = backend->Tables[20];
        queries.Def = {"MSysQueries",
                       4,
                       {Col("Attribute", jettype::kByte), Col("Expression", jettype::kText), Col("Flag", jettype::kInt),
                        Col("Name1", jettype::kText), Col("ObjectId", jettype::kLong)}};
        queries.Rows = {
            {std::string(1, '\5'), std::nullopt, Le(0, 2), Ucs2("tblThing"), Le(static_cast<std::uint32_t>(kA), 4)},
            {std::string(1, '\5'), Ucs2("x"), Le(0, 2), Ucs2("qryA"), Le(static_cast<std::uint32_t>(kB), 4)},
            {std::string(1, '\6'), Ucs2("Sum"), Le(1, 2), std::nullopt, Le(static_cast<std::uint32_t>(kA), 4)}};
        queries.DamagedField = 1;  // qryB's Expression
        queries.DamagedRow = 1;
        return backend;
    };
    const auto damaged = [](JetFileSession& s, std::int32_t id) {
        try {
            (void)s.Query(QueryRequest{id});
        } catch (const ReadFailure& f) {
            return f.Kind == FailureKind::Damaged && f.Message.find("field out of page") != std::string::npos;
        }
        return false;
    };

    JetFileSession first(file());
    ASSERT_EQ(OpenEnvelope(Opened(first)).Status, Envelope::kOk);
    const QueryAnswer a = first.Query(QueryRequest{kA});
    ASSERT_EQ(a.Rows.size(), 2u);
    EXPECT_EQ(a.Rows[0].Attribute, 5);
    EXPECT_EQ(a.Rows[0].Name1, "tblThing");
    EXPECT_EQ(a.Rows[1].Attribute, 6);
    EXPECT_EQ(a.Rows[1].Expression, "Sum");
    EXPECT_EQ(a.Rows[1].Flag, 1);
    EXPECT_TRUE(damaged(first, kB));
    EXPECT_TRUE(damaged(first, kA));  // asked again, after every row was read

    JetFileSession other(file());
    ASSERT_EQ(OpenEnvelope(Opened(other)).Status, Envelope::kOk);
    EXPECT_TRUE(damaged(other, kB));
    EXPECT_TRUE(damaged(other, kA));
}

// The file the engine checked is the file the session reads: the session reads through the open
// file it is given and does not open the path again, so a file put in its place between the
// check and the reading is never read instead.
TEST(JetSession, TheCheckedFileIsTheFileRead) {
    MORVANE_NEEDS_ACCESS_FIXTURES();
    testkit::TempDir dir;
    std::ifstream in(std::string(MORVANE_ACCESS_FIXTURES) + "/jackcess/queryTestV2000.mdb", std::ios::binary);
    dir.WriteFile("db.mdb", std::string(std::istreambuf_iterator<char>(in), {}));
    const platform::DatabaseFileCheck check = platform::CheckDatabaseFile(dir.Path("db.mdb"));
    ASSERT_EQ(check.Result, platform::DatabaseFileCheck::Outcome::Ok);
    ASSERT_NE(check.File, nullptr);
    dir.WriteFile("other", std::string(4096, 'x'));
    std::filesystem::rename(dir.NativePath("other"), dir.NativePath("db.mdb"));

    JetFileSession checked;
    EXPECT_EQ(checked.Open(OpenRequest{check.Path, {}, check.File}).Version, 1u);  // Jet 4
    EXPECT_FALSE(checked.Catalog().Entries.empty());
    JetFileSession reopened;
    try {
        (void)reopened.Open(OpenRequest{check.Path});
        ADD_FAILURE() << "the file now at the path was read as a database";
    } catch (const ReadFailure& f) {
        EXPECT_EQ(f.Kind, FailureKind::NotJet);
    }
}

// What the session cannot read reaches the programs as the documented errors: through the
// engine, in this process, each failure is the one VbError that names the file and the cause,
// in words that name no library.
TEST(JetSession, TheEngineReportsEveryFailureAsTheDocumentedError) {
    MORVANE_NEEDS_ACCESS_FIXTURES();
    const std::string path = std::string(MORVANE_ACCESS_FIXTURES) + "/jackcess/queryTestV2000.mdb";
    const struct {
        const char* What;
        std::function<void(FakeBackend&)> Damage;
        std::int32_t Number;
        const char* Cause;  // after "The database file 'PATH' is damaged or not supported: "
    } cases[] = {
        {"not a Jet file", [](FakeBackend& b) { b.Format.reset(); }, 3343,
         "it is not a Jet database file (its format is not known)."},
        {"encrypted", [](FakeBackend& b) { b.Format->Encrypted = true; }, 3343, "it is encrypted."},
        {"a catalog that cannot be read", [](FakeBackend& b) { b.Tables.erase(kCatalogPage); }, 3343,
         "table definition of MSysObjects unreadable."},
        {"memory refused", [](FakeBackend& b) { b.RefusesMemory = true; }, 3343,
         "reading it went past the memory limit."},
        {"a walk that never ends", [](FakeBackend& b) { b.Tables[10].Endless = true; }, 3343,
         "tblThing: more rows than the file's pages can hold."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        JetEngineOptions options;
        options.Reading = [&c]() -> std::unique_ptr<IJetReading> {
            auto backend = OneTableFile();
            c.Damage(*backend);
            return std::make_unique<JetFileSession>(std::move(backend));
        };
        try {
            auto db = JetSchemaEngine(options).OpenDatabase(Utf8ToText(path));
            for (const auto& t : db->TableDefs())
                for (auto rs = t->OpenRecordset(); !rs->IsEOF(); rs->MoveNext()) {
                }
            ADD_FAILURE() << "read whole";
        } catch (const VbError& e) {
            EXPECT_EQ(e.Record().Number, c.Number);
            EXPECT_EQ(TextToUtf8(e.Record().Description),
                      "The database file '" + path + "' is damaged or not supported: " + c.Cause);
        }
    }
}

}  // namespace
}  // namespace morvane::jetreader
