// The run: opening, backups, the locked-file dialog, failures, cancellation, events, release.
#include <filesystem>
#include <gtest/gtest.h>

#include "GeneratorHarness.h"

namespace morvane {
namespace {

using A = CDbMorvaneTestAccess;
using testkit::Fault;
using testkit::Harness;

const char kStar[] = "'*******************************************************************************\r\n";

// A small schema: two tables, a system table, a plain one, and two queries.
void Schema(Harness& h) {
    auto& c = h.db->AddTable(u"tblCustomer");
    c.AddField(u"lngCustomerId");
    c.AddField(u"strName");
    h.db->AddTable(u"MSysObjects").AddField(u"Id");
    h.db->AddTable(u"Orders").AddField(u"Id");
    h.db->AddTable(u"tblOrder").AddField(u"lngOrderId");
    auto& q = h.db->AddQuery(u"qryOrders");
    q.AddField(u"lngOrderId");
    q.AddField(u"strCustomer");
    q.AddParameter(u"[Start Date]");
    h.db->AddQuery(u"qryOpen").AddField(u"lngOrderId");
}

std::string Line(const std::string& s) { return s + "\r\n"; }

TEST(Init, MissingDatabaseFileOpensAndStoresNothing) {
    Harness h;
    EXPECT_FALSE(h.generator->Init(h.dir.Path("missing.mdb"), h.TblPath(), h.QryPath(), true));
    EXPECT_TRUE(h.engine->OpenedPaths.empty());
    EXPECT_TRUE(h.debug->Calls.empty());
    EXPECT_TRUE(h.generator->TblDefsPath().empty());
    EXPECT_TRUE(h.generator->QryDefsPath().empty());
    EXPECT_FALSE(h.generator->RaiseInfo());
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

TEST(Creation, PrefixesOfTheWrongLengthAreRemovedWithATrace) {
    Harness h;
    EXPECT_TRUE(h.debug->Calls.empty()) << "the built-in prefixes pass";
    Dictionary d;
    for (const char16_t* key : {u"TB", u"TBL", u"TBLX", u"USR", u""}) d.Add(key, u"x");
    A::CheckPrefixDict(*h.generator, d);
    EXPECT_EQ(d.Keys(), (std::vector<Text>{u"TBL", u"USR"}));
    const auto errors = h.debug->OfKind(u"error");
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0].Function, u"CDbMorvane.checkPrefixDict");
    EXPECT_EQ(errors[0].Message, u"Invalid prefix length! Removed from list!");
}

TEST(Run, WritesBothModulesAndReportsInOrder) {
    Harness h;
    Schema(h);
    h.Run();
    EXPECT_EQ(h.generator->LastRunError(), 0);
    EXPECT_EQ(h.Body(h.Tbl()), "\r\n" + std::string(kStar) +
                                   Line("Public Const TDEF_Customer                                  As String = \"tblCustomer\"") +
                                   Line("Public Const TDEF_Customer_lngCustomerId                    As String = \"lngCustomerId\"") +
                                   Line("Public Const TDEF_Customer_strName                          As String = \"strName\"") +
                                   "\r\n" + kStar +
                                   Line("Public Const TDEF_Order                                     As String = \"tblOrder\"") +
                                   Line("Public Const TDEF_Order_lngOrderId                          As String = \"lngOrderId\""));
    EXPECT_EQ(h.Body(h.Qry()), "\r\n" + std::string(kStar) +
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

TEST(Run, ExistingModulesGoToTheLowestFreeBackup) {
    const struct {
        std::vector<std::string> backups;
        std::string expected;
    } cases[] = {
        {{}, "modDbTblDefs.basbak0"},
        {{"modDbTblDefs.basbak0"}, "modDbTblDefs.basbak1"},
        {{"modDbTblDefs.basbak0", "modDbTblDefs.basbak1"}, "modDbTblDefs.basbak2"},
        {{"modDbTblDefs.basbak1"}, "modDbTblDefs.basbak0"},
    };
    for (const auto& c : cases) {
        Harness h;
        h.dir.WriteFile("modDbTblDefs.bas", "previous module");
        for (const auto& b : c.backups) h.dir.WriteFile(b, "old " + b);
        h.Run();
        EXPECT_EQ(h.dir.ReadFile(c.expected), "previous module");
        for (const auto& b : c.backups) EXPECT_EQ(h.dir.ReadFile(b), "old " + b) << "never overwritten";
        EXPECT_EQ(h.Tbl().rfind("Attribute VB_Name", 0), 0u) << "a new, empty file";
        ASSERT_EQ(h.debug->Calls.size(), 1u);
        EXPECT_EQ(h.debug->Calls[0].Kind, u"trace");
        EXPECT_EQ(h.debug->Calls[0].Function, u"CDbMorvane.Run");
        EXPECT_EQ(h.debug->Calls[0].Message, u"Delete file " + h.TblPath());
        ASSERT_GE(h.events.Reports.size(), 2u);
        EXPECT_EQ(h.events.Reports[0], u"Delete file " + h.TblPath()) << "before the header";
        EXPECT_EQ(h.events.Reports[1].rfind(u"Attribute", 0), 0u);
    }
}

TEST(Run, BackupNameTakenAfterTheSearchTakesTheNextNumber) {
    Harness h;
    h.dir.WriteFile("modDbTblDefs.bas", "previous module");
    bool raced = false;
    h.files->BeforeMove = [&](const Text&, const Text& destination) {
        if (!raced) {
            raced = true;  // another run takes the name first
            h.dir.WriteFile(TextToUtf8(destination.substr(destination.find_last_of(u"/\\") + 1)), "other run's backup");
        }
    };
    h.Run();
    EXPECT_EQ(h.dir.ReadFile("modDbTblDefs.basbak0"), "other run's backup");
    EXPECT_EQ(h.dir.ReadFile("modDbTblDefs.basbak1"), "previous module");
    EXPECT_EQ(h.generator->LastRunError(), 0);
}

TEST(Run, ModuleCreatedByAnotherRunIsMovedAsideNotShared) {
    Harness h;
    h.dir.WriteFile("modDbTblDefs.bas", "previous module");
    bool raced = false;
    h.files->BeforeOpen = [&](const Text& path) {
        if (!raced && path == h.TblPath()) {
            raced = true;  // another run creates the new module between the move and the open
            h.dir.WriteFile("modDbTblDefs.bas", "other run's module");
        }
    };
    h.Run();
    EXPECT_EQ(h.dir.ReadFile("modDbTblDefs.basbak0"), "previous module");
    EXPECT_EQ(h.dir.ReadFile("modDbTblDefs.basbak1"), "other run's module");
    EXPECT_EQ(h.Tbl().rfind("Attribute VB_Name = \"modDbTblDefs\"", 0), 0u) << "a module of its own";
    EXPECT_EQ(h.generator->LastRunError(), 0);
}

TEST(Run, ModuleMovedByAnotherRunFirstLeavesThePathFree) {
    Harness h;
    h.dir.WriteFile("modDbTblDefs.bas", "previous module");
    h.files->BeforeMove = [&](const Text& source, const Text&) {
        if (source == h.TblPath() && h.dir.Exists("modDbTblDefs.bas")) {
            // the other run's move
            std::filesystem::rename(h.dir.NativePath("modDbTblDefs.bas"), h.dir.NativePath("modDbTblDefs.basbak7"));
        }
    };
    h.Run();
    EXPECT_EQ(h.dir.ReadFile("modDbTblDefs.basbak7"), "previous module");
    EXPECT_FALSE(h.dir.Exists("modDbTblDefs.basbak0"));
    EXPECT_EQ(h.Tbl().rfind("Attribute VB_Name = \"modDbTblDefs\"", 0), 0u);
    EXPECT_EQ(h.generator->LastRunError(), 0);
}

TEST(Run, RetryAndIgnoreRepeatTheLockedStepUntilItSucceeds) {
    Harness h;
    Schema(h);
    h.dir.WriteFile("modDbQryDefs.bas", "held query module");
    h.files->Move = {Fault::Always(errc::PermissionDenied, u"FileSystem.MoveFile").For(2), u"modDbQryDefs"};
    h.prompt.Answers = {kVbRetry, kVbIgnore};
    h.Run();
    ASSERT_EQ(h.prompt.Questions.size(), 2u);
    EXPECT_EQ(h.prompt.Questions[0].Message, u"File " + h.QryPath() + u" is locked!");
    EXPECT_EQ(h.prompt.Questions[0].Title, u"Morvane");
    EXPECT_EQ(h.dir.ReadFile("modDbQryDefs.basbak0"), "held query module");
    EXPECT_NE(h.Qry().find("QDEF_Orders"), std::string::npos);
    EXPECT_EQ(h.generator->LastRunError(), 0);
    // Each attempt repeats the whole of opening: its trace and its report.
    EXPECT_EQ(h.debug->OfKind(u"trace").size(), 3u);
    const auto errors = h.debug->OfKind(u"error");
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].Function, u"CDbMorvane.Run");
    EXPECT_EQ(errors[0].Message.rfind(u"FileSystem.MoveFile: (70) Permission denied", 0), 0u);
    int deletes = 0;
    for (const auto& r : h.events.Reports) deletes += r == u"Delete file " + h.QryPath();
    EXPECT_EQ(deletes, 3);
}

TEST(Run, AbortLeavesTheTableModuleCompleteAndTheHeldModuleAsItWas) {
    Harness h;
    Schema(h);
    h.dir.WriteFile("modDbQryDefs.bas", "held query module");
    h.files->Move = {Fault::Always(errc::PermissionDenied), u"modDbQryDefs"};
    h.prompt.Answers = {kVbAbort};
    h.Run();
    EXPECT_EQ(h.prompt.Questions.size(), 1u);
    EXPECT_EQ(h.Qry(), "held query module");
    EXPECT_FALSE(h.dir.Exists("modDbQryDefs.basbak0"));
    EXPECT_NE(h.Tbl().find("TDEF_Order_lngOrderId"), std::string::npos);
    EXPECT_EQ(h.generator->LastRunError(), 70);
}

TEST(Run, AbortWhileWritingDropsTheStreamWithoutClose) {
    Harness h;
    Schema(h);
    h.files->Write = {Fault::Always(errc::PermissionDenied).After(1), u"modDbTblDefs"};
    h.prompt.Answers = {kVbAbort};
    h.Run();
    const auto& calls = h.files->Calls;
    EXPECT_EQ(std::count(calls.begin(), calls.end(), u"close " + h.TblPath()), 0);
    EXPECT_EQ(h.Body(h.Tbl()), "") << "the header is all the file got";
    EXPECT_FALSE(h.dir.Exists("modDbQryDefs.bas"));
    EXPECT_EQ(h.generator->LastRunError(), 70);
}

TEST(Run, RetryInsideAWalkRestartsItAfterWhatTheFileHolds) {
    Harness h;
    h.db->AddTable(u"tblA").AddField(u"x");
    h.db->AddTable(u"tblB").AddField(u"y");
    // Writes: the header, tblA's block, then tblB's block fails once.
    h.files->Write = {Fault::Always(errc::PermissionDenied).After(2).For(1), u"modDbTblDefs"};
    h.prompt.Answers = {kVbRetry};
    h.Run();
    const std::string body = h.Body(h.Tbl());
    const auto a = body.find("Public Const TDEF_A ");
    ASSERT_NE(a, std::string::npos);
    EXPECT_NE(body.find("Public Const TDEF_A_2 ", a), std::string::npos)
        << "the repeated block keeps the module's names unique";
    EXPECT_NE(body.find("Public Const TDEF_B "), std::string::npos);
    EXPECT_EQ(h.generator->LastRunError(), 0);
}

TEST(Run, OtherFailuresEndTheRunAndCloseTheFile) {
    const struct {
        const char* shows;
        std::function<void(Harness&)> fault;
        std::int32_t number;
        bool queryModuleExists;
        int tableModuleCloses;  // the table module's stream may be closed again by the handler
    } cases[] = {
        {"disk full while writing a block",
         [](Harness& h) { h.files->Write = {Fault::Always(errc::DiskFull).After(1), u"modDbTblDefs"}; },
         errc::DiskFull, false, 1},
        {"the table walk cannot be read",
         [](Harness& h) { h.db->FailTableDefs = Fault::Always(3265); }, 3265, false, 1},
        {"a table's name cannot be read",
         [](Harness& h) { h.db->TableAt(0).FailName = Fault::Always(3265); }, 3265, false, 1},
        {"the query module cannot be created",
         [](Harness& h) { h.files->Open = {Fault::Always(errc::PathNotFound), u"modDbQryDefs"}; },
         errc::PathNotFound, false, 2},
        {"the query module cannot be closed",
         [](Harness& h) { h.files->Close = {Fault::Always(errc::DeviceIo), u"modDbQryDefs"}; },
         errc::DeviceIo, true, 1},
    };
    for (const auto& c : cases) {
        Harness h;
        Schema(h);
        c.fault(h);
        h.Run();
        EXPECT_EQ(h.generator->LastRunError(), c.number) << c.shows;
        EXPECT_TRUE(h.prompt.Questions.empty()) << c.shows;
        const auto errors = h.debug->OfKind(u"error");
        ASSERT_EQ(errors.size(), 1u) << c.shows;
        EXPECT_EQ(errors[0].Function, u"CDbMorvane.Run") << c.shows;
        EXPECT_EQ(errors[0].ErrAtCall.Number, c.number) << c.shows;
        EXPECT_EQ(h.dir.Exists("modDbQryDefs.bas"), c.queryModuleExists) << c.shows;
        const auto& calls = h.files->Calls;
        EXPECT_EQ(std::count(calls.begin(), calls.end(), u"close " + h.TblPath()), c.tableModuleCloses) << c.shows;
    }
}

TEST(Run, CancelDuringTheTableWalk) {
    Harness h;
    Schema(h);
    h.events.CancelAt = 1;  // the owner answers true from the first question on
    h.dir.WriteFile("modDbQryDefs.bas", "previous");
    h.Run();
    const std::string tbl = h.Body(h.Tbl());
    EXPECT_NE(tbl.find("TDEF_Customer_strName"), std::string::npos) << "the table asked about is written";
    EXPECT_EQ(tbl.find("TDEF_Order"), std::string::npos);
    EXPECT_EQ(h.dir.ReadFile("modDbQryDefs.basbak0"), "previous");
    EXPECT_EQ(h.Body(h.Qry()), "\r\n" + std::string(kStar) +
                                   Line("Public Const QDEF_Orders                                    As String = \"qryOrders\"") +
                                   Line("Public Const QDEF_Orders_lngOrderId                         As String = \"lngOrderId\"") +
                                   Line("Public Const QDEF_Orders_P_Start_Date                       As String = \"Start Date\""));
    EXPECT_TRUE(h.generator->LastRunCancelled());
    EXPECT_EQ(h.generator->LastRunError(), 0);
}

TEST(Run, CancelInsideAQuerysFields) {
    Harness h;
    Schema(h);
    h.events.CancelAt = 4 + 1;  // four tables, then the first field line of qryOrders
    h.Run();
    EXPECT_NE(h.Tbl().find("TDEF_Order_lngOrderId"), std::string::npos) << "the table module is complete";
    EXPECT_EQ(h.Body(h.Qry()), "\r\n" + std::string(kStar) +
                                   Line("Public Const QDEF_Orders                                    As String = \"qryOrders\"") +
                                   Line("Public Const QDEF_Orders_lngOrderId                         As String = \"lngOrderId\"") +
                                   Line("Public Const QDEF_Orders_P_Start_Date                       As String = \"Start Date\""));
    EXPECT_EQ(h.events.CancelCalls, 4 + 1 + 1) << "no question after the parameters; the walk's own ends it";
}

TEST(Run, QueryBlockFailuresKeepWhatWasBuilt) {
    Harness h;
    Schema(h);
    h.db->QueryAt(0).FailFields = Fault::Record(ErrRecord{3265, u"DAO.QueryDef", u"Item not found"});
    h.Run();
    EXPECT_EQ(h.Body(h.Qry()).substr(0, 2 + 82 + 85),
              "\r\n" + std::string(kStar) +
                  Line("Public Const QDEF_Orders                                    As String = \"qryOrders\""));
    EXPECT_NE(h.Qry().find("QDEF_Open_lngOrderId"), std::string::npos) << "the walk goes on";
    const auto errors = h.debug->OfKind(u"error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].Function, u"CDbMorvane.writeQueryDef");
    EXPECT_EQ(errors[0].Message, u"DAO.QueryDef: (3265) Item not found");
}

TEST(Release, ClosesTheDatabaseAndIgnoresItsFailure) {
    Harness h;
    ASSERT_TRUE(h.Init());
    h.db->FailClose = Fault::Always(3420);
    h.generator.reset();
    EXPECT_EQ(h.db->CloseCount, 1);
}

}  // namespace
}  // namespace morvane
