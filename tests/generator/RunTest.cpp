// The run: its outcome, opening, the prefixes, the walks, their reports and progress.
#include <filesystem>
#include <functional>
#include <optional>
#include <gtest/gtest.h>

#include "GeneratorHarness.h"
#include "generator/GeneratorTrace.h"
#include "RunTestSchema.h"

namespace morvane {
namespace {

using runtest::kStar;
using runtest::Line;
using runtest::Schema;
using testkit::Fault;
using testkit::Harness;

TEST(Outcome, AWrittenRunCountsWhatEachModuleHoldsAndTheBackups) {
    Harness h;
    Schema(h);
    h.db->AddQuery(u"MSysQuery").AddField(u"x");
    h.db->AddQuery(u"Unprefixed").AddField(u"x");
    auto& color = h.db->AddTable(u"tblColor").Description(u"TypeTable of colours");
    color.AddField(u"lngId");
    color.AddField(u"strType");
    color.AddRecord({1, u"Red"});
    h.dir.WriteFile("modDbTblDefs.bas", "old");
    h.dir.WriteFile("modDbTblDefs.basbak0", "older");
    h.Run();
    const RunOutcome& outcome = h.generator->Outcome();
    EXPECT_EQ(outcome.State, RunState::Written);
    EXPECT_TRUE(outcome.Complete());
    EXPECT_EQ(outcome.FailedModule, RunModule::None);
    const struct {
        const char* module;
        const ModuleCounts& counts;
        std::int32_t considered, blocks, enumerations, skippedPrefix, skippedSystem;
    } rows[] = {
        {"tables", outcome.Tables, 5, 3, 1, 1, 1},
        {"queries", outcome.Queries, 4, 2, 0, 1, 1},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(r.counts.Considered, r.considered) << r.module;
        EXPECT_EQ(r.counts.Blocks, r.blocks) << r.module;
        EXPECT_EQ(r.counts.Enumerations, r.enumerations) << r.module;
        EXPECT_EQ(r.counts.SkippedPrefix, r.skippedPrefix) << r.module;
        EXPECT_EQ(r.counts.SkippedSystem, r.skippedSystem) << r.module;
        EXPECT_EQ(r.counts.Failed, 0) << r.module;
    }
    ASSERT_EQ(outcome.Backups.size(), 1u);
    EXPECT_EQ(outcome.Backups[0].ModulePath, h.TblPath());
    EXPECT_EQ(outcome.Backups[0].BackupPath, h.TblPath() + u"bak1");
    EXPECT_EQ(outcome.ErrorTraces, 0);
    EXPECT_EQ(outcome.WarningTraces, 0);
}

TEST(Outcome, ReadFailuresAndRenamedNamesAreCountedAsTheirTraces) {
    Harness h;
    auto& color = h.db->AddTable(u"tblColor").Description(u"TypeTable of colours");
    color.AddField(u"lngId");
    color.AddField(u"strType");
    color.FailOpenRecordset = Fault::Always(3011);
    // Two fields whose constant names clean to the same text: the second is renamed.
    auto& order = h.db->AddTable(u"tblOrder");
    order.AddField(u"a b");
    order.AddField(u"a-b");
    h.Run();
    const RunOutcome& outcome = h.generator->Outcome();
    EXPECT_EQ(outcome.State, RunState::Written);
    EXPECT_FALSE(outcome.Complete()) << "a block could not be read";
    EXPECT_EQ(outcome.Tables.Failed, 1);
    EXPECT_EQ(outcome.Tables.Enumerations, 0);
    EXPECT_EQ(outcome.ErrorTraces, static_cast<std::int32_t>(h.debug->OfKind(u"error").size()));
    EXPECT_EQ(outcome.ErrorTraces, 1);
    EXPECT_EQ(outcome.WarningTraces, static_cast<std::int32_t>(h.debug->OfKind(u"warn").size()));
    EXPECT_EQ(outcome.WarningTraces, 1);
}

// Warnings count wherever they come from, the schema source's (at the open, while a table's or
// a query's fields are read) as the generator's own, each in the module being written, and once
// each; a warning traced outside a run counts in none.
TEST(Outcome, EveryWarningOfTheRunIsCountedOnceInItsModule) {
    Harness h;
    h.engine->WarnOnOpen = u"the file was opened read-only";
    h.db->AddTable(u"tblLinked").WarnOnFields = u"Table tblLinked: the linked file was not found";
    auto& empty = h.db->AddTable(u"tblEmpty").Description(u"TypeTable");
    empty.AddField(u"lngId");
    empty.AddField(u"strType");
    h.db->AddQuery(u"qryPivot").WarnOnFields = u"Query qryPivot: its columns depend on the data";
    TraceWarning(u"Elsewhere", u"before the run");
    h.Run();
    TraceWarning(u"Elsewhere", u"after the run");
    const RunOutcome& outcome = h.generator->Outcome();
    EXPECT_TRUE(outcome.Complete()) << "warnings leave a run complete";
    EXPECT_EQ(outcome.WarningTraces, 4);
    EXPECT_EQ(outcome.Tables.Warnings, 3) << "the open's, the link's and the empty Enum's";
    EXPECT_EQ(outcome.Queries.Warnings, 1);
    EXPECT_EQ(h.debug->OfKind(u"warn").size(), 6u) << "each traced once, the two outside the run included";
}

TEST(Init, MissingDatabaseFileOpensAndStoresNothing) {
    Harness h;
    EXPECT_FALSE(h.generator->Init(h.dir.Path("missing.mdb"), h.TblPath(), h.QryPath(), true));
    EXPECT_TRUE(h.engine->OpenedPaths.empty());
    EXPECT_TRUE(h.debug->Calls.empty());
    EXPECT_TRUE(h.generator->TblDefsPath().empty());
    EXPECT_TRUE(h.generator->QryDefsPath().empty());
    EXPECT_FALSE(h.generator->RaiseInfo());
}

TEST(Init, TheOutcomeNamesWhyTheDatabaseWasNotOpened) {
    Harness h;
    std::filesystem::create_directory(h.dir.NativePath("folder.mdb"));
    const struct {
        const char* shows;
        Text path;
        std::function<void(Harness&)> setup;
        bool noFile;
        std::optional<std::int32_t> number;  // unset: no error record (the source gave nothing)
        Text description;
    } cases[] = {
        {"a missing file", h.dir.Path("missing.mdb"), [](Harness&) {}, true, errc::FileNotFound, u"no such file"},
        {"a directory", h.dir.Path("folder.mdb"), [](Harness&) {}, true, errc::FileNotFound,
         u"it is a directory, not a database file"},
        {"the source fails", h.DbPath(),
         [](Harness& x) {
             x.engine->FailOpen = Fault::Record(ErrRecord{3343, u"DAO.DBEngine", u"Bad format"});
         },
         false, 3343, u"Bad format"},
        {"the source gives nothing", h.DbPath(), [](Harness& x) { x.engine->GiveEmpty = true; }, false, {}, u""},
    };
    for (const auto& c : cases) {
        Harness x;
        c.setup(x);
        EXPECT_FALSE(x.generator->Init(c.path, x.TblPath(), x.QryPath(), false)) << c.shows;
        const RunOutcome& outcome = x.generator->Outcome();
        EXPECT_EQ(outcome.State, RunState::OpenFailed) << c.shows;
        EXPECT_EQ(outcome.FailedStep, RunStep::Open) << c.shows;
        EXPECT_EQ(outcome.FailedPath, c.path) << c.shows;
        EXPECT_EQ(outcome.NoDatabaseFile, c.noFile) << c.shows;
        ASSERT_EQ(outcome.Error.has_value(), c.number.has_value()) << c.shows;
        if (c.number) {
            EXPECT_EQ(outcome.Error->Number, *c.number) << c.shows;
            EXPECT_EQ(outcome.Error->Description, c.description) << c.shows;
        }
        EXPECT_EQ(x.generator->LastRunError(), 0) << c.shows << ": no run";
    }
}

TEST(Init, UnopenableDatabaseTracesOnceAndStoresThePaths) {
    Harness h;
    h.engine->FailOpen = Fault::Record(ErrRecord{3343, u"DAO.DBEngine", u"Unrecognized database format"});
    EXPECT_FALSE(h.Init(true));
    ASSERT_EQ(h.debug->Calls.size(), 1u);
    EXPECT_EQ(h.debug->Calls[0].Kind, u"error");
    EXPECT_EQ(h.debug->Calls[0].Function, u"CDbMorvane.Connection_Open");
    EXPECT_EQ(h.debug->Calls[0].Message, u"DAO.DBEngine: (3343) Unrecognized database format");
    EXPECT_EQ(h.generator->TblDefsPath(), h.TblPath());
    EXPECT_EQ(h.generator->QryDefsPath(), h.QryPath());
    EXPECT_TRUE(h.generator->RaiseInfo());
    EXPECT_FALSE(h.generator->IsOpen());
}

TEST(Init, EmptyOpenResultIsAFailureNamingThePath) {
    Harness h;
    h.engine->GiveEmpty = true;
    EXPECT_FALSE(h.Init(false));
    ASSERT_EQ(h.debug->Calls.size(), 1u);
    EXPECT_EQ(h.debug->Calls[0].Function, u"CDbMorvane.Connection_Open: Database could not be opened: " + h.DbPath());
    EXPECT_EQ(h.debug->Calls[0].Message, u"");
    EXPECT_EQ(h.engine->OpenedPaths, std::vector<Text>{h.DbPath()});
}

TEST(Run, SettablePrefixesDecideWhatIsWrittenAndCounted) {
    Harness h;
    h.UsePrefixes({u"tab", u"T_"}, {u"vw"});
    h.db->AddTable(u"tabOrders").AddField(u"lngOrderId");
    auto& color = h.db->AddTable(u"t_Color").Description(u"TypeTable");
    color.AddField(u"lngId");
    color.AddField(u"strType");
    color.AddRecord({1, u"Red"});
    h.db->AddTable(u"tblCustomer").AddField(u"lngCustomerId");
    h.db->AddTable(u"MSysObjects").AddField(u"Id");
    h.db->AddQuery(u"vwOpen").AddField(u"lngOrderId");
    h.db->AddQuery(u"qryOld").AddField(u"lngOrderId");
    h.Run();
    const RunOutcome& outcome = h.generator->Outcome();
    EXPECT_TRUE(outcome.Complete());
    EXPECT_EQ(outcome.Tables.Considered, 4);
    EXPECT_EQ(outcome.Tables.Blocks, 2);
    EXPECT_EQ(outcome.Tables.Enumerations, 1);
    EXPECT_EQ(outcome.Tables.SkippedPrefix, 1);
    EXPECT_EQ(outcome.Tables.SkippedSystem, 1);
    EXPECT_EQ(outcome.Queries.Blocks, 1);
    EXPECT_EQ(outcome.Queries.SkippedPrefix, 1);
    const std::string tbl = h.Tbl();
    EXPECT_NE(tbl.find("Public Const TDEF_Orders "), std::string::npos);
    EXPECT_NE(tbl.find("Public Const TDEF_Color_lngId "), std::string::npos);
    EXPECT_NE(tbl.find("\r\nPublic Enum gt_Color\r\n  Red = 1\r\nEnd Enum\r\n"), std::string::npos)
        << "the enumeration's name drops the prefix too";
    EXPECT_EQ(tbl.find("tblCustomer"), std::string::npos);
    EXPECT_NE(h.Qry().find("Public Const QDEF_Open "), std::string::npos);
    EXPECT_EQ(h.Qry().find("qryOld"), std::string::npos);
}

// The empty prefix lets every user table and query qualify, the whole name being the stem; the
// engine's own tables never do: MSys names, and tables whose Attributes carry a system object's
// bits (the hidden "f_..._Data" tables of multi-valued fields, flag 0x80000000).
TEST(Run, AnEmptyPrefixLetsEveryUserObjectQualify) {
    Harness h;
    h.UsePrefixes({u""}, {u""});
    EXPECT_TRUE(h.debug->Calls.empty()) << "the empty prefix is no invalid one";
    h.db->AddTable(u"Orders").AddField(u"Id");
    auto& color = h.db->AddTable(u"Color").Description(u"TypeTable");
    color.AddField(u"lngId");
    color.AddField(u"strType");
    color.AddRecord({1, u"Red"});
    h.db->AddTable(u"f_12D7448B56564D8AAE333BCC9B3718E5_Data")
        .AddProperty(u"Attributes", std::int64_t{-2147483646});  // as the engine gives 0x80000002
    h.db->AddTable(u"HiddenSys").AddProperty(u"Attributes", std::int64_t{2});
    h.db->AddTable(u"Linked").AddProperty(u"Attributes", std::int64_t{0x40000000});  // attached: a user table
    h.db->AddTable(u"msysObjects").AddField(u"Id");
    h.db->AddQuery(u"Open Orders").AddField(u"Id");
    h.db->AddQuery(u"MSysQry").AddField(u"Id");
    h.db->AddQuery(u"~sq_cfrmOrders~sq_ccboCustomer").SystemObject = true;  // a form's hidden query
    h.Run();
    const RunOutcome& outcome = h.generator->Outcome();
    EXPECT_TRUE(outcome.Complete());
    EXPECT_EQ(outcome.Tables.Blocks, 3);
    EXPECT_EQ(outcome.Tables.Enumerations, 1);
    EXPECT_EQ(outcome.Tables.SkippedSystem, 3);
    EXPECT_EQ(outcome.Tables.SkippedPrefix, 0);
    EXPECT_EQ(outcome.Queries.Blocks, 1);
    EXPECT_EQ(outcome.Queries.SkippedSystem, 2);
    const std::string tbl = h.Tbl();
    EXPECT_NE(tbl.find("Public Const TDEF_Orders "), std::string::npos);
    EXPECT_NE(tbl.find("Public Const TDEF_Linked "), std::string::npos);
    EXPECT_NE(tbl.find("\r\nPublic Enum gt_Color\r\n  Red = 1\r\nEnd Enum\r\n"), std::string::npos)
        << "the enumeration's name keeps the whole name too";
    EXPECT_EQ(tbl.find("f_12D7448B"), std::string::npos);
    EXPECT_EQ(tbl.find("HiddenSys"), std::string::npos);
    EXPECT_EQ(tbl.find("msysObjects"), std::string::npos);
    EXPECT_NE(h.Qry().find("Public Const QDEF_Open_Orders "), std::string::npos) << h.Qry();
    EXPECT_EQ(h.Qry().find("MSysQry"), std::string::npos);

    // With another prefix beside it, the longer match gives the stem.
    Harness both;
    both.UsePrefixes({u"", u"tbl"}, {});
    both.db->AddTable(u"tblCustomer").AddField(u"Id");
    both.db->AddTable(u"Orders").AddField(u"Id");
    both.Run();
    EXPECT_NE(both.Tbl().find("Public Const TDEF_Customer "), std::string::npos);
    EXPECT_NE(both.Tbl().find("Public Const TDEF_Orders "), std::string::npos);
}

TEST(Run, WritesBothModulesAndReportsInOrder) {
    Harness h;
    Schema(h);
    h.Run();
    EXPECT_EQ(h.generator->LastRunError(), 0);
    EXPECT_EQ(h.Body(h.Tbl()),
              "\r\n" + std::string(kStar) +
                  Line("Public Const TDEF_Customer                                  As String = \"tblCustomer\"") +
                  Line("Public Const TDEF_Customer_lngCustomerId                    As String = \"lngCustomerId\"") +
                  Line("Public Const TDEF_Customer_strName                          As String = \"strName\"") + "\r\n" +
                  kStar + Line("Public Const TDEF_Order                                     As String = \"tblOrder\"") +
                  Line("Public Const TDEF_Order_lngOrderId                          As String = \"lngOrderId\""));
    EXPECT_EQ(h.Body(h.Qry()),
              "\r\n" + std::string(kStar) +
                  Line("Public Const QDEF_Orders                                    As String = \"qryOrders\"") +
                  Line("Public Const QDEF_Orders_lngOrderId                         As String = \"lngOrderId\"") +
                  Line("Public Const QDEF_Orders_strCustomer                        As String = \"strCustomer\"") +
                  Line("Public Const QDEF_Orders_P_Start_Date                       As String = \"Start Date\"") +
                  "\r\n" + kStar +
                  Line("Public Const QDEF_Open                                      As String = \"qryOpen\"") +
                  Line("Public Const QDEF_Open_lngOrderId                           As String = \"lngOrderId\""));
    // Header, a block per qualifying table, a question per table; then the same for queries,
    // with a question after every field line too.
    const auto& log = h.events.Log;
    ASSERT_EQ(log.size(), 3u + 4u + 3u + 5u);
    EXPECT_EQ(log[0].rfind(u"report:Attribute VB_Name = \"modDbTblDefs\"", 0), 0u);
    EXPECT_EQ(log[1].rfind(u"report:\r\n'***", 0), 0u);
    const std::vector<Text> tail(log.begin() + 2, log.end());
    const Text q = u"cancel?";
    EXPECT_EQ(tail[0], q);
    EXPECT_EQ(tail[1], q) << "after the system table";
    EXPECT_EQ(tail[2], q) << "after the plain table";
    EXPECT_EQ(tail[3].rfind(u"report:\r\n'***", 0), 0u);
    EXPECT_EQ(tail[4], q);
    EXPECT_EQ(tail[5].rfind(u"report:Attribute VB_Name = \"modDbQryDefs\"", 0), 0u);
    EXPECT_EQ(tail[6], q) << "after the first field line";
    EXPECT_EQ(tail[7], q) << "after the second field line";
    EXPECT_EQ(tail[8].rfind(u"report:\r\n'***", 0), 0u);
    EXPECT_EQ(tail[9], q);
    EXPECT_EQ(tail[10], q);
    EXPECT_EQ(tail[11].rfind(u"report:\r\n'***", 0), 0u);
    EXPECT_EQ(tail[12], q);
    EXPECT_EQ(h.yields, 2 * h.events.CancelCalls) << "a yield before and after every question";
    EXPECT_TRUE(h.debug->Calls.empty());
    EXPECT_EQ(h.db->CloseCount, 0) << "the run leaves the database open";
}

TEST(Run, WithoutRaiseInfoNothingIsReportedButCancelIsAsked) {
    Harness h;
    Schema(h);
    h.Run(false);
    EXPECT_TRUE(h.events.Reports.empty());
    EXPECT_EQ(h.events.CancelCalls, 4 + 3 + 2);
}

TEST(Run, ProgressCountsTheItemsOfBothWalks) {
    Harness h;
    Schema(h);
    h.Run(false);
    const auto& n = h.progress.Notices;
    ASSERT_FALSE(n.empty());
    EXPECT_EQ(n.back().TablesDone, 4);
    EXPECT_EQ(n.back().TablesTotal, 4);
    EXPECT_EQ(n.back().QueriesDone, 2);
    EXPECT_EQ(n.back().QueriesTotal, 2);
    EXPECT_EQ(n.size(), 1u + 4u + 1u + 2u);
}

TEST(Run, EmptyTableBlockIsReportedEmptyQueryBlockIsNot) {
    Harness h;
    h.db->AddTable(u"tbl").AddField(u"x");
    h.db->AddQuery(u"qry").AddField(u"x");
    h.Run();
    ASSERT_EQ(h.events.Reports.size(), 3u);
    EXPECT_EQ(h.events.Reports[1], u"") << "the empty table block";
    EXPECT_EQ(h.Body(h.Tbl()), "");
    EXPECT_EQ(h.Body(h.Qry()), "");
}

}  // namespace
}  // namespace morvane
