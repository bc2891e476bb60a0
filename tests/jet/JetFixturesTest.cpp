// The Jet schema source on real Access files (Jet 3, Jet 4, ACE) through the reader process:
// orders, fields, properties, records and the queries of the queryTest files as DAO names them.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "SchemaContract.h"
#include "jet/reference/JetReaderClient.h"
#include "jet/engine/JetSchemaEngine.h"
#include "text/Err.h"
#include "text/Text.h"
#include "support/TempDir.h"
#include "support/Unprivileged.h"
#include "support/SharedFixtures.h"

namespace morvane {
namespace {

using Names = std::vector<Text>;

Text Fixture(const char* relative) { return Utf8ToText(std::string(MORVANE_ACCESS_FIXTURES) + "/" + relative); }

std::shared_ptr<IDatabase> Open(const char* relative) {
    JetSchemaEngine engine;
    return engine.OpenDatabase(Fixture(relative));
}

Names TableNames(IDatabase& db, bool withSystem) {
    Names out;
    for (auto& t : db.TableDefs()) {
        Text n = t->Name();
        if (withSystem || CompareNoCase(Left(n, 4), u"msys") != 0) out.push_back(n);
    }
    return out;
}

template <class List>
Names NamesOf(const List& list) {
    Names out;
    for (const auto& x : list) out.push_back(x->Name());
    return out;
}

std::shared_ptr<ITableDef> TableNamed(IDatabase& db, const Text& name) {
    for (auto& t : db.TableDefs())
        if (t->Name() == name) return t;
    return nullptr;
}

std::shared_ptr<IProperty> PropertyNamed(const PropertyList& props, const Text& name) {
    for (const auto& p : props)
        if (p->Name() == name) return p;
    return nullptr;
}

ErrRecord FailureOf(const Text& path) {
    try {
        JetSchemaEngine engine;
        auto db = engine.OpenDatabase(path);
        (void)db->TableDefs();
    } catch (const VbError& e) {
        return e.Record();
    }
    return {};
}

const char* const kQueryTestFiles[] = {"jackcess/queryTestV1997.mdb", "jackcess/queryTestV2000.mdb",
                                       "jackcess/queryTestV2003.mdb", "jackcess/queryTestV2007.accdb",
                                       "jackcess/queryTestV2010.accdb"};

TEST(JetFixtures, TablesByNameWithoutCaseSystemTablesIncluded) {
    for (const char* f : kQueryTestFiles) {
        auto db = Open(f);
        Names expected{u"Table1", u"Table2", u"Table3"};
        // The 2010 file holds the hidden data table of a complex column; DAO lists it too
        // (a system table; the generator's prefix test leaves it out).
        if (std::string(f).find("V2010") != std::string::npos)
            expected.insert(expected.begin(), u"f_B380C6458F1A4EAD816FB369FB0797AB_Data");
        EXPECT_EQ(TableNames(*db, false), expected) << f;
        Names all = TableNames(*db, true);
        for (std::size_t i = 1; i < all.size(); ++i)
            EXPECT_LT(JetNameOrder(all[i - 1], all[i]), 0)
                << f << ": " << TextToUtf8(all[i - 1]) << " before " << TextToUtf8(all[i]);
    }
    auto db = Open("jackcess/queryTestV2000.mdb");
    EXPECT_EQ(TableNames(*db, true), (Names{u"MSysAccessObjects", u"MSysACEs", u"MSysObjects", u"MSysQueries",
                                            u"MSysRelationships", u"Table1", u"Table2", u"Table3"}));
}

TEST(JetFixtures, FieldsInColumnOrder) {
    struct Case {
        const char* File;
        const char16_t* Table;
        Names Fields;
    } cases[] = {
        {"jackcess/testV1997.mdb", u"Table1", {u"A", u"B", u"C", u"D", u"E", u"F", u"G", u"H", u"I"}},
        {"mdb-reader/V2010-test.accdb", u"Table1", {u"A", u"B", u"C", u"D", u"E", u"F", u"G", u"H", u"I"}},
        {"jackcess/delColTestV2000.mdb", u"Table1", {u"id", u"id2", u"data", u"data2"}},
        {"jackcess/queryTestV2000.mdb", u"Table2", {u"col1", u"col2", u"col3"}},
        {"jackcess/testEmoticonsV2010.accdb", u"data", {u"key", u"data"}},
    };
    for (const auto& c : cases) {
        auto db = Open(c.File);
        auto t = TableNamed(*db, c.Table);
        ASSERT_TRUE(t) << c.File;
        EXPECT_EQ(NamesOf(t->Fields()), c.Fields) << c.File;
    }
}

TEST(JetFixtures, PropertiesBuiltInFirstThenStoredInStoredOrder) {
    auto db = Open("jackcess/testV1997.mdb");
    auto t = TableNamed(*db, u"Table1");
    ASSERT_TRUE(t);
    EXPECT_EQ(NamesOf(t->Properties()), (Names{u"Name", u"Updatable", u"DateCreated", u"LastUpdated", u"Connect",
                                               u"Attributes", u"SourceTableName", u"RecordCount", u"ValidationRule",
                                               u"ValidationText", u"Orientation", u"OrderByOn", u"DefaultView"}));
    EXPECT_EQ(PropertyNamed(t->Properties(), u"RecordCount")->Value(), Variant(2));

    auto fields = t->Fields();
    ASSERT_EQ(fields.size(), 9u);
    auto h = fields[7];
    EXPECT_EQ(
        NamesOf(h->Properties()),
        (Names{u"Value", u"Attributes", u"CollatingOrder", u"Type", u"Name", u"OrdinalPosition", u"Size",
               u"SourceField", u"SourceTable", u"DefaultValue", u"ValidationRule", u"ValidationText", u"Required",
               u"AllowZeroLength", u"ColumnWidth", u"ColumnOrder", u"ColumnHidden", u"Format", u"DecimalPlaces"}));
    auto props = h->Properties();
    EXPECT_EQ(PropertyNamed(props, u"Format")->Value(), Variant(u"$#,##0.00;($#,##0.00)"));
    EXPECT_EQ(PropertyNamed(props, u"DefaultValue")->Value(), Variant(u"0"));
    EXPECT_EQ(PropertyNamed(props, u"Type")->Value(), Variant(5));  // currency
    EXPECT_EQ(PropertyNamed(props, u"OrdinalPosition")->Value(), Variant(7));
    EXPECT_EQ(PropertyNamed(props, u"Required")->Value(), Variant(false));
    EXPECT_EQ(PropertyNamed(fields[0]->Properties(), u"Size")->Value(), Variant(50));  // Jet 3: bytes = chars

    // A definition's field has no value.
    try {
        (void)h->Value();
        ADD_FAILURE() << "Value of a table-definition field must fail";
    } catch (const VbError& e) {
        EXPECT_EQ(e.Record().Number, errc::InvalidOperation);
    }
    EXPECT_THROW((void)PropertyNamed(props, u"Value")->Value(), VbError);

    // Jet 4: text sizes in characters, stored properties of another kind.
    auto db4 = Open("jackcess/queryTestV2000.mdb");
    auto col1 = TableNamed(*db4, u"Table1")->Fields().at(0);
    EXPECT_EQ(PropertyNamed(col1->Properties(), u"Size")->Value(), Variant(50));
    EXPECT_EQ(PropertyNamed(col1->Properties(), u"UnicodeCompression")->Value(), Variant(true));
}

TEST(JetFixtures, RecordsKeepTheirTypes) {
    auto db = Open("jackcess/testV1997.mdb");
    auto rs = TableNamed(*db, u"Table1")->OpenRecordset();
    ASSERT_FALSE(rs->IsEOF());
    rs->MoveNext();
    ASSERT_FALSE(rs->IsEOF());
    auto f = rs->Fields();
    ASSERT_EQ(f.size(), 9u);
    EXPECT_EQ(f[0]->Value(), Variant(u"abcdefg"));
    EXPECT_EQ(f[2]->Value(), Variant(2));
    EXPECT_EQ(f[3]->Value(), Variant(222));
    EXPECT_EQ(f[4]->Value(), Variant(333333333));
    EXPECT_EQ(f[5]->Value(), Variant(444.555));
    EXPECT_EQ(f[6]->Value(), Variant(DateValue{27293.0}));
    EXPECT_EQ(f[7]->Value(), Variant(CurrencyValue{35000}));
    EXPECT_EQ(f[8]->Value(), Variant(true));
    // The recordset's field carries the table field's stored properties.
    EXPECT_EQ(PropertyNamed(f[7]->Properties(), u"Format")->Value(), Variant(u"$#,##0.00;($#,##0.00)"));
    EXPECT_EQ(PropertyNamed(f[7]->Properties(), u"Value")->Value(), Variant(CurrencyValue{35000}));
    rs->MoveNext();
    EXPECT_TRUE(rs->IsEOF());
    EXPECT_THROW(rs->MoveNext(), VbError);
}

TEST(JetFixtures, NullsLongTextAndWideCharacters) {
    {
        auto db = Open("jackcess/test2V2000.mdb");
        auto rs = TableNamed(*db, u"MSP_PROJECTS")->OpenRecordset();
        ASSERT_FALSE(rs->IsEOF());
        auto f = rs->Fields();
        EXPECT_EQ(f[1]->Value(), Variant(u"Project1"));
        EXPECT_TRUE(f[4]->Value().IsNull());  // PROJ_PROP_CATEGORY
        auto author = f[2]->Value();
        ASSERT_TRUE(std::holds_alternative<Text>(author.Value()));
        EXPECT_GT(std::get<Text>(author.Value()).size(), 255u);
        EXPECT_EQ(Left(std::get<Text>(author.Value()), 8), u"Jon Iles");
    }
    {
        auto db = Open("mdb-reader/V2016-longtext.accdb");
        auto rs = TableNamed(*db, u"Table1")->OpenRecordset();
        ASSERT_FALSE(rs->IsEOF());
        auto text = rs->Fields().at(1)->Value();
        ASSERT_TRUE(std::holds_alternative<Text>(text.Value()));
        const Text& t = std::get<Text>(text.Value());
        EXPECT_GT(t.size(), 4000u);  // more than a page
        EXPECT_EQ(Left(t, 11), u"Lorem ipsum");
        EXPECT_EQ(t.find(u'\0'), Text::npos);
    }
    {
        auto db = Open("jackcess/testEmoticonsV2010.accdb");
        auto rs = TableNamed(*db, u"data")->OpenRecordset();
        ASSERT_FALSE(rs->IsEOF());
        auto f = rs->Fields();
        EXPECT_EQ(f[0]->Value(), Variant(128512));
        EXPECT_EQ(f[1]->Value(), Variant(Text(u"a\U0001F600a")));
        int rows = 0;
        for (; !rs->IsEOF(); rs->MoveNext()) ++rows;
        EXPECT_EQ(rows, 80);  // more than one batch of a small reader window
    }
    {
        auto db = Open("jackcess/queryTestV2000.mdb");
        EXPECT_TRUE(TableNamed(*db, u"Table1")->OpenRecordset()->IsEOF());
    }
}

TEST(JetFixtures, RecordsComeInSeveralBatches) {
    MORVANE_NEEDS_ACCESS_FIXTURES();
    JetEngineOptions options;
    options.BatchRows = 7;
    JetSchemaEngine engine(options);
    auto db = engine.OpenDatabase(Fixture("jackcess/testEmoticonsV2010.accdb"));
    auto rs = TableNamed(*db, u"data")->OpenRecordset();
    std::int64_t expected = 128512;
    int rows = 0;
    for (; !rs->IsEOF(); rs->MoveNext(), ++rows) EXPECT_EQ(rs->Fields().at(0)->Value(), Variant(expected++));
    EXPECT_EQ(rows, 80);
}

TEST(JetFixtures, RecordFieldsShareTheTableFieldsProperties) {
    auto db = Open("jackcess/testV1997.mdb");
    auto table = TableNamed(*db, u"Table1");
    const auto definition = table->Fields();
    auto rs = table->OpenRecordset();
    ASSERT_FALSE(rs->IsEOF());
    const auto first = rs->Fields();
    rs->MoveNext();
    ASSERT_FALSE(rs->IsEOF());
    const auto second = rs->Fields();
    ASSERT_EQ(first.size(), definition.size());
    for (std::size_t i = 0; i < definition.size(); ++i) {
        const auto def = definition[i]->Properties();
        const auto one = first[i]->Properties();
        const auto two = second[i]->Properties();
        ASSERT_EQ(one.size(), def.size());
        ASSERT_EQ(two.size(), def.size());
        // Value first: the record's own, read as often as asked; the definition's fails.
        EXPECT_EQ(one[0]->Name(), u"Value");
        EXPECT_EQ(one[0]->Value(), first[i]->Value());
        EXPECT_EQ(two[0]->Value(), second[i]->Value());
        EXPECT_FALSE(two[0]->IsInvariant());
        EXPECT_THROW((void)def[0]->Value(), VbError);
        // The rest: the table field's objects, the same for every record and unchanging.
        for (std::size_t p = 1; p < def.size(); ++p) {
            EXPECT_EQ(one[p], two[p]) << TextToUtf8(def[p]->Name());
            EXPECT_EQ(one[p]->Name(), def[p]->Name());
            EXPECT_TRUE(one[p]->IsInvariant());
            try {
                EXPECT_EQ(one[p]->Value(), def[p]->Value()) << TextToUtf8(def[p]->Name());
            } catch (const VbError&) {
                ADD_FAILURE() << TextToUtf8(def[p]->Name()) << " cannot be read";
            }
        }
    }
    // A record's fields outlive the recordset and the database.
    rs.reset();
    db.reset();
    EXPECT_EQ(second[7]->Value(), Variant(CurrencyValue{35000}));
    EXPECT_EQ(PropertyNamed(second[7]->Properties(), u"Format")->Value(), Variant(u"$#,##0.00;($#,##0.00)"));
}

TEST(JetFixtures, InterleavedRecordsetsAndRequestsKeepEveryRecordInOrder) {
    MORVANE_NEEDS_ACCESS_FIXTURES();
    JetEngineOptions options;
    options.BatchRows = 3;  // many batches, each asked for ahead
    JetSchemaEngine engine(options);
    auto db = engine.OpenDatabase(Fixture("jackcess/testEmoticonsV2010.accdb"));
    auto table = TableNamed(*db, u"data");
    auto a = table->OpenRecordset();
    auto b = table->OpenRecordset();
    {
        // Left after a few records, with a batch still asked for.
        auto left = table->OpenRecordset();
        for (int i = 0; i < 4; ++i) left->MoveNext();
    }
    std::int64_t nextA = 128512, nextB = 128512;
    int rowsA = 0, rowsB = 0;
    while (!a->IsEOF() || !b->IsEOF()) {
        if (!a->IsEOF()) {
            EXPECT_EQ(a->Fields().at(0)->Value(), Variant(nextA++));
            a->MoveNext();
            ++rowsA;
        }
        // Other requests between the batches of both.
        if (rowsA % 5 == 0) {
            EXPECT_FALSE(NamesOf(db->TableDefs()).empty());
        }
        for (int k = 0; k < 2 && !b->IsEOF(); ++k) {
            EXPECT_EQ(b->Fields().at(0)->Value(), Variant(nextB++));
            b->MoveNext();
            ++rowsB;
        }
        if (rowsB % 7 == 0) {
            EXPECT_FALSE(TableNamed(*db, u"data")->Fields().empty());
        }
    }
    EXPECT_EQ(rowsA, 80);
    EXPECT_EQ(rowsB, 80);
    // Closing with a batch asked for and not taken.
    auto c = table->OpenRecordset();
    c->MoveNext();
    db->Close();
}

TEST(JetFixtures, FilesThatAreNotReadable) {
    MORVANE_NEEDS_ACCESS_FIXTURES();
    ErrRecord password = FailureOf(Fixture("mdb-reader/V2000-with-password.mdb"));
    EXPECT_EQ(password.Number, errc::NotValidPassword);
    EXPECT_EQ(password.Description, u"Not a valid password.");

    // Encrypted with a password, opened without one.
    ErrRecord encrypted = FailureOf(Fixture("mdb-reader/office-agile-encrypted.accdb"));
    EXPECT_EQ(encrypted.Number, errc::NotValidPassword);
    EXPECT_EQ(encrypted.Description, u"Not a valid password.");

    ErrRecord missing = FailureOf(Fixture("no/such/file.mdb"));
    EXPECT_EQ(missing.Number, jeterr::CouldNotFindFile);
    EXPECT_TRUE(Contains(missing.Description, u"file.mdb"));

    ErrRecord directory = FailureOf(Fixture("jackcess"));
    EXPECT_EQ(directory.Number, jeterr::UnrecognizedFormat);
    EXPECT_TRUE(Contains(directory.Description, u"not a regular file"));

    ErrRecord readme = FailureOf(Fixture("README.md"));
    EXPECT_EQ(readme.Number, jeterr::UnrecognizedFormat);
    EXPECT_TRUE(Contains(readme.Description, u"README.md"));
    EXPECT_TRUE(Contains(readme.Description, u"damaged or not supported"));
}

TEST(JetFixtures, FilesOfZerosAreNotJetFilesWhateverTheirSize) {
    // The header of zeros would read as Jet 3 with a password; the signature comes first.
    const testkit::TempDir scratch;
    const std::string small = scratch.Native() + "/zeros.mdb", sparse = scratch.Native() + "/sparse.mdb";
    { std::ofstream(small, std::ios::binary) << std::string(64 * 1024, '\0'); }
    {
        std::ofstream(sparse, std::ios::binary).put('\0');
        ASSERT_EQ(::truncate(sparse.c_str(), 2ll << 30), 0);  // 2 GB, none of it on the disk
    }
    for (const std::string& file : {small, sparse}) {
        SCOPED_TRACE(file);
        ErrRecord r = FailureOf(Utf8ToText(file));
        EXPECT_EQ(r.Number, jeterr::UnrecognizedFormat);
        EXPECT_TRUE(Contains(r.Description, Utf8ToText(file))) << TextToUtf8(r.Description);
        EXPECT_TRUE(Contains(r.Description, u"it is not a Jet database file")) << TextToUtf8(r.Description);
    }
}

TEST(JetFixtures, FileWithoutReadPermissionFailsClearly) {
    if (::geteuid() == 0) {  // root reads every file: the rest runs as nobody
        const testkit::AsNobody as = testkit::ContinueAsNobody();
        if (as == testkit::AsNobody::Unavailable) GTEST_SKIP() << "root reads every file, and there is no user nobody";
        if (as == testkit::AsNobody::Parent) return;
    }
    const testkit::TempDir scratch;  // removed with what is in it
    const std::string& dir = scratch.Native();
    std::string file = dir + "/locked.mdb";
    { std::ofstream(file) << "x"; }
    ::chmod(file.c_str(), 0);
    ErrRecord r = FailureOf(Utf8ToText(file));
    EXPECT_EQ(r.Number, jeterr::CannotOpen);
    EXPECT_TRUE(Contains(r.Description, u"locked.mdb"));
    ::unlink(file.c_str());
}

TEST(JetFixtures, FifoIsRefusedWithoutBlocking) {
    const testkit::TempDir scratch;  // removed with what is in it
    const std::string& dir = scratch.Native();
    std::string fifo = dir + "/trap.mdb";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ErrRecord r = FailureOf(Utf8ToText(fifo));
    EXPECT_EQ(r.Number, jeterr::UnrecognizedFormat);
    EXPECT_TRUE(Contains(r.Description, u"not a regular file"));
    ::unlink(fifo.c_str());
}

// The environments of this process's running children that run the reader program.
std::vector<std::string> ReaderEnvironments() {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // pid (comm) state ppid ...: the name may hold spaces, so read after its ')'.
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 1));
        std::string state;
        long ppid = 0;
        rest >> state >> ppid;
        if (ppid != ::getpid()) continue;
        std::error_code ec;
        const auto exe = std::filesystem::read_symlink(entry.path() / "exe", ec);
        if (ec || exe.filename() != "morvane-jet-reader") continue;
        std::ifstream environ(entry.path() / "environ", std::ios::binary);
        out.emplace_back(std::istreambuf_iterator<char>(environ), std::istreambuf_iterator<char>());
    }
    return out;
}

TEST(JetFixtures, MdbPathIsNotSearched) {
    MORVANE_NEEDS_ACCESS_FIXTURES();
    // libmdb looks a name that is not found where it is given up in the directories of
    // $MDBPATH. The engine refuses a name that is not there before any reader starts, and
    // starts the reader with MDBPATH empty whatever this process has.
    const std::string fixtures = std::string(MORVANE_ACCESS_FIXTURES) + "/jackcess";
    ::setenv("MDBPATH", fixtures.c_str(), 1);
    ErrRecord r = FailureOf(u"queryTestV2000.mdb");
    EXPECT_EQ(r.Number, jeterr::CouldNotFindFile);

    JetEngineOptions options;
    options.Reading = ReaderClients({});
    JetSchemaEngine engine(options);
    auto db = engine.OpenDatabase(Fixture("jackcess/queryTestV2000.mdb"));  // its reader runs until Close
    const std::vector<std::string> environments = ReaderEnvironments();
    ::unsetenv("MDBPATH");
    ASSERT_EQ(environments.size(), 1u);
    std::vector<std::string> mdbpath;
    for (std::size_t at = 0, end; at < environments[0].size(); at = end + 1) {
        end = environments[0].find('\0', at);
        if (end == std::string::npos) end = environments[0].size();
        const std::string entry = environments[0].substr(at, end - at);
        if (entry.rfind("MDBPATH=", 0) == 0) mdbpath.push_back(entry);
    }
    EXPECT_EQ(mdbpath, std::vector<std::string>{"MDBPATH="});
    db->Close();
}

struct QueryExpectation {
    const char16_t* Name;
    QueryType Type;
    Names Fields;
    Names Parameters;
};

// Written from the naming rules, query by query; the five files hold the same queries.
const std::vector<QueryExpectation>& QueryTestExpectations() {
    static const std::vector<QueryExpectation> kExpected = {
        {u"AppendQuery", QueryType::Append, {}, {}},
        // Value column and pivot are no result columns; row headings through alias Table2_1.
        {u"CrosstabQuery", QueryType::Crosstab, {u"col1", u"col3", u"AvgOfcol2"}, {}},
        {u"DataDefinitionQuery", QueryType::DataDefinition, {}, {}},
        {u"DeleteQuery", QueryType::Delete, {}, {}},
        // Two col2 columns: each is qualified.
        {u"MakeTableQuery", QueryType::MakeTable, {u"MaxOfcol1", u"Table2.col2", u"Table3.col2"}, {}},
        {u"PassthroughQuery", QueryType::PassThrough, {}, {}},
        // Table1.* expands; every name is shared by two columns.
        {u"SelectQuery",
         QueryType::Select,
         {u"Table1.col1", u"Table1.col2", u"Table1.col3", u"Table2.col1", u"Table2.col2", u"Table3.col3"},
         {}},
        {u"UnionQuery", QueryType::Union, {u"col1", u"col2"}, {}},
        // Table2 is not an input of the update: its columns are parameters, as written.
        {u"UpdateQuery", QueryType::Update, {}, {u"User Name", u"[Table2].[col3]", u"[Table2].[col1]"}},
    };
    return kExpected;
}

TEST(JetFixtures, QueriesOfTheQueryTestFiles) {
    for (const char* f : kQueryTestFiles) {
        auto db = Open(f);
        auto queries = db->QueryDefs();
        const auto& expected = QueryTestExpectations();
        ASSERT_EQ(queries.size(), expected.size()) << f;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const auto& q = queries[i];
            const auto& e = expected[i];
            SCOPED_TRACE(std::string(f) + " " + TextToUtf8(e.Name));
            EXPECT_EQ(q->Name(), e.Name);
            EXPECT_EQ(q->Type(), e.Type);
            EXPECT_EQ(NamesOf(q->Fields()), e.Fields);
            EXPECT_EQ(NamesOf(q->Parameters()), e.Parameters);
        }
    }
}

TEST(JetFixtures, ManyQueriesOfAnAceFileAllRebuild) {
    auto db = Open("jackcess/odbcLinkerTestV2007.accdb");
    auto queries = db->QueryDefs();
    EXPECT_EQ(queries.size(), 56u);  // 56 saved queries in its catalog, ~sq_ ones among them
    std::size_t withFields = 0;
    for (const auto& q : queries) {
        if (!q->Fields().empty()) ++withFields;
        (void)q->Parameters();
    }
    EXPECT_GT(withFields, 0u);
    // In the engine's order, from the catalog's name index (JetIndexTest shows where our rule
    // parts from it in this very file): the same names as our rule sorts, each once.
    Names names = NamesOf(queries);
    Names byRule = names;
    std::sort(byRule.begin(), byRule.end(), [](const Text& a, const Text& b) { return JetNameOrder(a, b) < 0; });
    EXPECT_NE(names, byRule) << "a name with an accented letter or a hyphen takes the engine's place";
    std::sort(names.begin(), names.end(), [](const Text& a, const Text& b) { return JetNameOrder(a, b) < 0; });
    EXPECT_EQ(names, byRule);
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
}

// The index of the Variant alternative a value of the DAO field type holds.
std::size_t KindOfDaoType(std::int64_t type) {
    const Variant sample = [&]() -> Variant {
        switch (type) {
        case 1: return Variant(true);
        case 2:
        case 3:
        case 4:
        case 16: return Variant(std::int64_t{0});
        case 5: return Variant(CurrencyValue{});
        case 6:
        case 7: return Variant(0.0);
        case 8: return Variant(DateValue{});
        default: return Variant(Text());  // text, memo, binary, OLE, GUID, decimal
        }
    }();
    return sample.Value().index();
}

TEST(JetFixtures, EveryFixtureOpensOrFailsClearly) {
    MORVANE_NEEDS_ACCESS_FIXTURES();
    // Every file of the fixture collection: it opens and every table gives fields with a type,
    // records with those fields and values of that type; or it fails with the one error
    // expected of it.
    const std::map<std::string, std::pair<std::int32_t, Text>> failing = {
        {"V2000-with-password.mdb", {errc::NotValidPassword, u"Not a valid password."}},
        {"office-agile-encrypted.accdb", {errc::NotValidPassword, u"Not a valid password."}},
    };
    int opened = 0, refused = 0;
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(MORVANE_ACCESS_FIXTURES))
        if (e.path().extension() == ".mdb" || e.path().extension() == ".accdb") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 20u);
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        const auto expected = failing.find(file.filename().string());
        try {
            JetSchemaEngine engine;
            auto db = engine.OpenDatabase(Utf8ToText(file.string()));
            int tables = 0;
            for (auto& t : db->TableDefs()) {
                SCOPED_TRACE(TextToUtf8(t->Name()));
                ++tables;
                EXPECT_FALSE(t->Name().empty());
                EXPECT_FALSE(t->Properties().empty());
                std::vector<Text> names;
                std::vector<std::size_t> kinds;
                for (auto& field : t->Fields()) {
                    names.push_back(field->Name());
                    EXPECT_FALSE(field->Name().empty());
                    const auto type = PropertyNamed(field->Properties(), u"Type");
                    ASSERT_TRUE(type);
                    const Variant v = type->Value();
                    ASSERT_TRUE(std::holds_alternative<std::int64_t>(v.Value()));
                    kinds.push_back(KindOfDaoType(std::get<std::int64_t>(v.Value())));
                }
                auto rs = t->OpenRecordset();
                for (int n = 0; !rs->IsEOF() && n < 200; ++n, rs->MoveNext()) {
                    const auto fields = rs->Fields();
                    ASSERT_EQ(fields.size(), names.size());
                    for (std::size_t i = 0; i < fields.size(); ++i) {
                        EXPECT_EQ(fields[i]->Name(), names[i]);
                        const Variant value = fields[i]->Value();
                        if (!value.IsNull()) {
                            EXPECT_EQ(value.Value().index(), kinds[i]) << TextToUtf8(names[i]);
                        }
                    }
                }
            }
            EXPECT_GT(tables, 0);
            for (auto& q : db->QueryDefs()) {
                EXPECT_FALSE(q->Name().empty());
                for (auto& f : q->Fields()) EXPECT_FALSE(f->Name().empty());
                for (auto& p : q->Parameters()) EXPECT_FALSE(p->Name().empty());
            }
            db->Close();
            EXPECT_EQ(expected, failing.end()) << "opened, but expected to fail";
            ++opened;
        } catch (const VbError& e) {
            ++refused;
            ASSERT_NE(expected, failing.end()) << TextToUtf8(e.Record().Description);
            EXPECT_EQ(e.Record().Number, expected->second.first);
            EXPECT_TRUE(Contains(e.Record().Description, expected->second.second))
                << TextToUtf8(e.Record().Description);
            if (e.Record().Number == jeterr::UnrecognizedFormat) {
                EXPECT_TRUE(Contains(e.Record().Description, Utf8ToText(file.filename().string())));
            }
        }
    }
    EXPECT_EQ(refused, static_cast<int>(failing.size()));
    EXPECT_EQ(opened + refused, static_cast<int>(files.size()));
}

TEST(JetFixtures, MeetsTheSchemaSourceContract) {
    MORVANE_NEEDS_ACCESS_FIXTURES();
    JetSchemaEngine engine;
    for (const char* f : {"jackcess/queryTestV1997.mdb", "jackcess/testV1997.mdb", "jackcess/test2V2000.mdb",
                          "mdb-reader/V2016-longtext.accdb", "jackcess/testEmoticonsV2010.accdb"}) {
        SCOPED_TRACE(f);
        contract::CheckSchemaContract(engine, Fixture(f));
    }
}

}  // namespace
}  // namespace morvane
