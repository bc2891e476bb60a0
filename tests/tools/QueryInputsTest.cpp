// What a query reads, on databases written here: forms and reports named like a table, tables
// linked to another file (found where stored, found beside, missing, refused, ODBC, a link of a
// link) and crosstabs whose columns come from the data, read through the project's own schema
// source, with the warnings and the files read that it notes.
#include "TestFiles.h"

#include "generator/CDbMorvane.h"
#include "generator/SchemaSource.h"
#include "jet/engine/JetSchemaEngine.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

namespace morvane::testkit {
namespace {

using json = nlohmann::ordered_json;
using Names = std::vector<std::string>;

class RecordingNotes final : public ISchemaNotes {
public:
    void Warning(const Text&, const Text& msg) override { Warnings.push_back(TextToUtf8(msg)); }
    void FileRead(const Text& path, const Text&) override { Files.push_back(TextToUtf8(path)); }
    // The warnings that start with the object's "Table x: " or "Query x: ".
    [[nodiscard]] Names About(const std::string& object) const {
        Names out;
        for (const auto& w : Warnings)
            if (w.rfind(object + ": ", 0) == 0) out.push_back(w);
        return out;
    }
    Names Warnings;
    Names Files;
};

std::shared_ptr<IDatabase> Open(const std::string& path, RecordingNotes& notes) {
    JetEngineOptions options;
    auto db = JetSchemaEngine(options).OpenDatabase(Utf8ToText(path));
    db->SetNotes(&notes);
    return db;
}

Names FieldNames(const FieldList& fields) {
    Names out;
    for (const auto& f : fields) out.push_back(TextToUtf8(f->Name()));
    return out;
}

Names QueryFields(IDatabase& db, const std::string& name) {
    for (const auto& q : db.QueryDefs())
        if (TextToUtf8(q->Name()) == name) return FieldNames(q->Fields());
    ADD_FAILURE() << "no query " << name;
    return {};
}

std::shared_ptr<ITableDef> TableNamed(IDatabase& db, const std::string& name) {
    for (const auto& t : db.TableDefs())
        if (TextToUtf8(t->Name()) == name) return t;
    ADD_FAILURE() << "no table " << name;
    return nullptr;
}

json Column(const char* name, const char* type) { return {{"name", name}, {"type", type}}; }

json Table(const char* name, const std::vector<json>& columns, const std::vector<json>& rows = {}) {
    json t = {{"name", name}};
    t["columns"] = columns;
    t["rows"] = json(rows);
    return t;
}

json StarQuery(const char* name, const std::vector<json>& from, const std::vector<json>& columns,
               bool allFields = false) {
    json q = {{"name", name}};
    q["from"] = from;
    q["columns"] = columns;
    if (allFields) q["allFields"] = true;
    return q;
}

TEST(QueryInputs, FormsReportsMacrosAndModulesNeverHideATable) {
    json d;
    d["tables"] = {
        Table("tblProducts", {Column("lngId", "Long"), Column("strName", "Text"), Column("curPrice", "Currency")}),
        Table("Categories", {Column("lngId", "Long"), Column("strCategory", "Text")})};
    // Written before the tables in the catalog: the first row of each name is not the table.
    d["objects"] = {{{"name", "tblProducts"}, {"type", "Report"}},
                    {{"name", "TBLPRODUCTS"}, {"type", "Form"}},
                    {{"name", "Categories"}, {"type", "Macro"}},
                    {{"name", "Categories"}, {"type", "Module"}}};
    d["queries"] = {StarQuery("qryStar", {"tblProducts", "Categories"}, {"tblProducts.*", "Categories.strCategory"}),
                    StarQuery("qryAll", {"Categories"}, {}, true), StarQuery("qryOver", {"qryStar"}, {"qryStar.*"})};
    RecordingNotes notes;
    auto db = Open(WriteDatabase(d, "same-names.mdb"), notes);
    EXPECT_EQ(QueryFields(*db, "qryStar"), (Names{"lngId", "strName", "curPrice", "strCategory"}));
    EXPECT_EQ(QueryFields(*db, "qryAll"), (Names{"lngId", "strCategory"}));
    EXPECT_EQ(QueryFields(*db, "qryOver"), (Names{"lngId", "strName", "curPrice", "strCategory"}));
    EXPECT_EQ(notes.Warnings, Names{});
    db->Close();
}

class LinkedTables : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sDir = ScratchDir() / "links";
        std::filesystem::create_directories(sDir);
        json back;
        back["tables"] = {Table("tblCustomer",
                                {Column("lngId", "Long"), Column("strName", "Text"), Column("strCity", "Text")},
                                {{1, "Ann", "Oslo"}, {2, "Bo", "Rome"}, {3, "Cy", "Oslo"}})};
        back["links"] = {{{"name", "tblFurther"}, {"database", "C:\\Elsewhere\\third.mdb"}, {"table", "tblX"}}};
        sBack = (sDir / "back.mdb").string();
        jetwriter::JetWriter::WriteFile(jetwriter::ParseDescription(back), sBack);
        const std::string fifo = (sDir / "pipe.mdb").string();
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

        json front;
        front["links"] = {
            {{"name", "tblCustomer"}, {"database", sBack}, {"table", "TBLCUSTOMER"}},
            {{"name", "tblMoved"}, {"database", "C:\\Old\\Server\\back.mdb"}, {"table", "tblCustomer"}},
            {{"name", "tblGone"}, {"database", "C:\\Old\\Server\\gone.mdb"}, {"table", "tblCustomer"}},
            {{"name", "tblPiped"}, {"database", fifo}, {"table", "tblCustomer"}},
            {{"name", "tblDeep"}, {"database", sBack}, {"table", "tblFurther"}},
            {{"name", "tblNoSuch"}, {"database", sBack}, {"table", "tblNoSuch"}},
            {{"name", "tblRemote"}, {"odbc", "ODBC;DSN=Sales;UID=app;PWD=s3cret;APP=x"}, {"table", "dbo.Remote"}},
        };
        front["queries"] = {
            StarQuery("qryCustomers", {"tblCustomer"}, {"tblCustomer.*"}),
            StarQuery("qryMoved", {{{"name", "tblMoved"}, {"alias", "M"}}}, {"M.*"}),
            StarQuery("qryRemote", {"tblRemote"}, {}, true),
            StarQuery("qryOverRemote", {"qryRemote"}, {"qryRemote.*"}),
            StarQuery("qryMissing", {"tblNowhere"}, {"tblNowhere.strName"}),
            {{"name", "qryCities"},
             {"type", "Crosstab"},
             {"from", {"tblCustomer"}},
             {"columns",
              {{{"expr", "tblCustomer.strName"}, {"flag", 2}},
               {{"expr", "Count(tblCustomer.lngId)"}, {"alias", "N"}},
               {{"expr", "tblCustomer.strCity"}, {"flag", 1}}}},
             {"groupBy", {"tblCustomer.strName"}}},
        };
        sFront = (sDir / "front.mdb").string();
        jetwriter::JetWriter::WriteFile(jetwriter::ParseDescription(front), sFront);
    }
    static inline std::filesystem::path sDir;
    static inline std::string sBack, sFront;
};

TEST_F(LinkedTables, AreReadFromTheirFileWhereStoredOrBesideTheDatabase) {
    RecordingNotes notes;
    auto db = Open(sFront, notes);
    const Names customer = {"lngId", "strName", "strCity"};
    auto linked = TableNamed(*db, "tblCustomer");
    ASSERT_TRUE(linked);
    EXPECT_EQ(FieldNames(linked->Fields()), customer);
    // The linked file's field properties: the table there is the source.
    for (const auto& p : linked->Fields()[1]->Properties())
        if (p->Name() == u"SourceTable") {
            EXPECT_EQ(TextToUtf8(p->Value().ToText()), "tblCustomer");
        }
    EXPECT_EQ(notes.About("Table tblCustomer"), Names{});
    EXPECT_EQ(QueryFields(*db, "qryCustomers"), customer);
    EXPECT_EQ(notes.About("Query qryCustomers"), Names{});

    EXPECT_EQ(QueryFields(*db, "qryMoved"), customer);
    ASSERT_EQ(notes.About("Table tblMoved").size(), 1u);
    EXPECT_EQ(notes.About("Table tblMoved")[0],
              "Table tblMoved: its linked file 'C:\\Old\\Server\\back.mdb' was not "
              "found; read '" +
                  sBack + "' beside the database instead");
    // The file was read once, for both links.
    EXPECT_EQ(notes.Files, Names{sBack});
    db->Close();
}

TEST_F(LinkedTables, ThatCannotBeFollowedKeepWhatIsKnownAndSayWhy) {
    RecordingNotes notes;
    auto db = Open(sFront, notes);
    struct Case {
        const char* Table;
        std::string Says;
    };
    const Case cases[] = {
        {"tblGone", "its linked file 'C:\\Old\\Server\\gone.mdb' was not found, nor 'gone.mdb' beside the database"},
        {"tblPiped", "its linked file '" + (sDir / "pipe.mdb").string() + "' cannot be read ("},
        {"tblDeep", "its table tblFurther in '" + sBack + "' is itself linked, and links are followed one level deep"},
        {"tblNoSuch", "its linked file '" + sBack + "' holds no table tblNoSuch"},
        {"tblRemote", "linked to the table dbo.Remote of the ODBC source 'ODBC;DSN=Sales;UID=app;PWD=***;APP=x'"},
    };
    for (const Case& c : cases) {
        auto table = TableNamed(*db, c.Table);
        ASSERT_TRUE(table) << c.Table;
        EXPECT_TRUE(table->Fields().empty()) << c.Table;
        (void)table->Fields();  // asked again: warned once
        const Names said = notes.About(std::string("Table ") + c.Table);
        ASSERT_EQ(said.size(), 1u) << c.Table;
        EXPECT_NE(said[0].find(c.Says), std::string::npos) << said[0];
        EXPECT_NE(said[0].find("its fields"), std::string::npos) << said[0];
    }
    for (const auto& w : notes.Warnings) EXPECT_EQ(w.find("s3cret"), std::string::npos) << w;

    // Queries over them warn too, naming the input.
    EXPECT_EQ(QueryFields(*db, "qryRemote"), Names{});
    ASSERT_EQ(notes.About("Query qryRemote").size(), 1u);
    EXPECT_NE(notes.About("Query qryRemote")[0].find("input tblRemote (a linked table whose fields could not be read)"),
              std::string::npos);
    EXPECT_EQ(QueryFields(*db, "qryOverRemote"), Names{});
    ASSERT_EQ(notes.About("Query qryOverRemote").size(), 1u);
    EXPECT_NE(notes.About("Query qryOverRemote")[0].find("its input qryRemote is in doubt itself"), std::string::npos);
    EXPECT_EQ(QueryFields(*db, "qryMissing"), Names{"strName"});
    ASSERT_EQ(notes.About("Query qryMissing").size(), 1u);
    EXPECT_NE(notes.About("Query qryMissing")[0].find("tblNowhere (no table or query of the database has that name)"),
              std::string::npos);
    // Only the back end was read (for tblDeep and tblNoSuch); the link inside it was not followed.
    EXPECT_EQ(notes.Files, Names{sBack});
    db->Close();
}

TEST_F(LinkedTables, ACrosstabOverALinkTakesItsColumnsFromTheLinkedData) {
    RecordingNotes notes;
    auto db = Open(sFront, notes);
    EXPECT_EQ(QueryFields(*db, "qryCities"), (Names{"strName", "Oslo", "Rome"}));
    ASSERT_EQ(notes.About("Query qryCities").size(), 1u);
    EXPECT_NE(notes.About("Query qryCities")[0].find("values of tblCustomer.strCity in the data now (2)"),
              std::string::npos);
    db->Close();
}

TEST_F(LinkedTables, TheRunNamesEveryFileItReadAndCountsTheWarnings) {
    const auto out = sDir / "run";
    std::filesystem::create_directories(out);
    MorvaneServices services;
    JetEngineOptions options;
    services.Engine = std::make_shared<JetSchemaEngine>(options);
    RunOutcome outcome;
    {
        CDbMorvane generator(std::move(services));
        ASSERT_TRUE(generator.Init(Utf8ToText(sFront), Utf8ToText((out / "modDbTblDefs.bas").string()),
                                   Utf8ToText((out / "modDbQryDefs.bas").string()), false));
        generator.Run();
        outcome = generator.Outcome();
    }
    EXPECT_EQ(outcome.State, RunState::Written);
    EXPECT_EQ(outcome.ErrorTraces, 0);
    ASSERT_EQ(outcome.FilesRead.size(), 1u);
    EXPECT_EQ(TextToUtf8(outcome.FilesRead[0]), sBack);
    // Six links warn (every one but tblCustomer) and four queries (qryRemote, qryOverRemote,
    // qryMissing and the crosstab qryCities; qryMoved's link was found beside).
    EXPECT_EQ(outcome.WarningTraces, 6 + 4);
    const std::string tbl = ReadText(out / "modDbTblDefs.bas");
    EXPECT_NE(tbl.find("Public Const TDEF_Customer_strCity"), std::string::npos);
    const std::string qry = ReadText(out / "modDbQryDefs.bas");
    EXPECT_NE(qry.find("Public Const QDEF_Cities_Rome"), std::string::npos);
}

TEST(QueryInputs, ACrosstabNamesTheDistinctValuesOfItsPivotColumnInTheEnginesOrder) {
    json d;
    d["tables"] = {Table("tblSales",
                         {Column("lngYear", "Long"), Column("strRegion", "Text"), Column("curAmount", "Currency")},
                         {{2024, "north", 10},
                          {2024, "East", 5},
                          {2025, nullptr, 1},
                          {2025, "NORTH", 2},
                          {2025, "\u00e9clair", 3},
                          {2024, "South", 4}})};
    json xtab = {{"name", "qryByRegion"},
                 {"type", "Crosstab"},
                 {"from", {"tblSales"}},
                 {"columns",
                  {{{"expr", "tblSales.lngYear"}, {"flag", 2}},
                   {{"expr", "Sum(tblSales.curAmount)"}, {"alias", "Total"}},
                   {{"expr", "[tblSales].[strRegion]"}, {"flag", 1}}}},
                 {"groupBy", {"tblSales.lngYear", "[tblSales].[strRegion]"}}};
    json byYear = xtab;
    byYear["name"] = "qryByYear";
    byYear["columns"] = {{{"expr", "tblSales.strRegion"}, {"flag", 2}},
                         {{"expr", "Sum(tblSales.curAmount)"}, {"alias", "Total"}},
                         {{"expr", "lngYear"}, {"flag", 1}}};
    byYear["orderBy"] = {{{"expr", "lngYear"}, {"desc", true}}};
    json byExpression = xtab;
    byExpression["name"] = "qryByInitial";
    byExpression["columns"][2] = {{"expr", "Left([strRegion],1)"}, {"flag", 1}};
    d["queries"] = {xtab, byYear, byExpression};
    RecordingNotes notes;
    auto db = Open(WriteDatabase(d, "crosstab.mdb"), notes);
    EXPECT_EQ(QueryFields(*db, "qryByRegion"), (Names{"lngYear", "<>", "East", "\u00e9clair", "north", "South"}));
    EXPECT_EQ(QueryFields(*db, "qryByYear"), (Names{"strRegion", "2025", "2024"}));
    EXPECT_EQ(QueryFields(*db, "qryByInitial"), (Names{"lngYear"}));
    for (const char* q : {"Query qryByRegion", "Query qryByYear", "Query qryByInitial"}) {
        const Names said = notes.About(q);
        ASSERT_EQ(said.size(), 1u) << q;
        EXPECT_NE(said[0].find("PIVOT ... IN (...) would fix them"), std::string::npos) << said[0];
    }
    EXPECT_NE(notes.About("Query qryByInitial")[0].find("they are left out"), std::string::npos);
    db->Close();
}

}  // namespace
}  // namespace morvane::testkit
