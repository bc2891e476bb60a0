// The run against the files: backups, the locked-file dialog, failures, cancellation, release.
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

TEST(Run, ModuleMovedAndRecreatedByAnotherRunIsMovedAsideInItsTurn) {
    // Between this run's existence check and its move, another run moves the module to its
    // backup; the move finds no file ("File not found"), and by the time this run looks again
    // the other run has created its own new module there.
    Harness h;
    h.dir.WriteFile("modDbTblDefs.bas", "previous module");
    bool raced = false;
    h.files->BeforeMove = [&](const Text& source, const Text&) {
        if (!raced && source == h.TblPath()) {
            raced = true;
            std::filesystem::rename(h.dir.NativePath("modDbTblDefs.bas"), h.dir.NativePath("modDbTblDefs.basbak7"));
            h.dir.WriteFile("modDbTblDefs.bas", "other run's module");
        }
    };
    // The move that found no file: the other module appeared just after it failed.
    h.files->Move = {Fault::Always(errc::FileNotFound, u"FileSystem.MoveFile").For(1), u"modDbTblDefs.bas"};
    h.Run();
    EXPECT_EQ(h.generator->LastRunError(), 0);
    EXPECT_EQ(h.generator->Outcome().State, RunState::Written);
    EXPECT_EQ(h.generator->Outcome().ErrorTraces, 0);
    EXPECT_EQ(h.dir.ReadFile("modDbTblDefs.basbak7"), "previous module");
    EXPECT_EQ(h.dir.ReadFile("modDbTblDefs.basbak0"), "other run's module");
    EXPECT_EQ(h.Tbl().rfind("Attribute VB_Name = \"modDbTblDefs\"", 0), 0u) << "a module of its own";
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
    const RunOutcome& outcome = h.generator->Outcome();
    EXPECT_EQ(outcome.State, RunState::Failed);
    EXPECT_EQ(outcome.FailedModule, RunModule::QryDefs);
    EXPECT_EQ(outcome.FailedStep, RunStep::Backup);
    EXPECT_EQ(outcome.FailedPath, h.QryPath());
    EXPECT_EQ(outcome.Tables.Blocks, 2) << "the table module was complete";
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
    const RunOutcome& outcome = h.generator->Outcome();
    EXPECT_EQ(outcome.State, RunState::Written) << "the retried step succeeded";
    EXPECT_EQ(outcome.FailedStep, RunStep::None);
    EXPECT_FALSE(outcome.Error.has_value());
    EXPECT_EQ(outcome.Tables.Considered, 2) << "the restarted walk counts its tables once";
    EXPECT_EQ(outcome.Tables.Blocks, 3) << "the file holds tblA's block twice";
}

TEST(Run, OtherFailuresEndTheRunAndCloseTheFile) {
    const struct {
        const char* shows;
        std::function<void(Harness&)> fault;
        std::int32_t number;
        bool queryModuleExists;
        int tableModuleCloses;  // the table module's stream may be closed again by the handler
        RunModule module;
        RunStep step;
    } cases[] = {
        {"disk full while writing a block",
         [](Harness& h) {
             h.files->Write = {Fault::Always(errc::DiskFull).After(1), u"modDbTblDefs"};
         },
         errc::DiskFull, false, 1, RunModule::TblDefs, RunStep::Write},
        {"disk full while writing the header",
         [](Harness& h) {
             h.files->Write = {Fault::Always(errc::DiskFull), u"modDbQryDefs"};
         },
         errc::DiskFull, true, 1, RunModule::QryDefs, RunStep::Write},
        {"the table walk cannot be read", [](Harness& h) { h.db->FailTableDefs = Fault::Always(3265); }, 3265, false, 1,
         RunModule::TblDefs, RunStep::Walk},
        {"a table's name cannot be read", [](Harness& h) { h.db->TableAt(0).FailName = Fault::Always(3265); }, 3265,
         false, 1, RunModule::TblDefs, RunStep::Walk},
        {"the query module cannot be created",
         [](Harness& h) {
             h.files->Open = {Fault::Always(errc::PathNotFound), u"modDbQryDefs"};
         },
         errc::PathNotFound, false, 2, RunModule::QryDefs, RunStep::Create},
        {"the query module cannot be moved to its backup",
         [](Harness& h) {
             h.dir.WriteFile("modDbQryDefs.bas", "previous");
             h.files->Move = {Fault::Always(errc::DeviceIo), u"modDbQryDefs"};
         },
         errc::DeviceIo, true, 2, RunModule::QryDefs, RunStep::Backup},
        {"the query module cannot be closed",
         [](Harness& h) {
             h.files->Close = {Fault::Always(errc::DeviceIo), u"modDbQryDefs"};
         },
         errc::DeviceIo, true, 1, RunModule::QryDefs, RunStep::Close},
    };
    for (const auto& c : cases) {
        Harness h;
        Schema(h);
        c.fault(h);
        h.Run();
        EXPECT_EQ(h.generator->LastRunError(), c.number) << c.shows;
        const RunOutcome& outcome = h.generator->Outcome();
        EXPECT_EQ(outcome.State, RunState::Failed) << c.shows;
        EXPECT_EQ(outcome.FailedModule, c.module) << c.shows;
        EXPECT_EQ(outcome.FailedStep, c.step) << c.shows;
        EXPECT_EQ(outcome.FailedPath, c.module == RunModule::TblDefs ? h.TblPath() : h.QryPath()) << c.shows;
        ASSERT_TRUE(outcome.Error.has_value()) << c.shows;
        EXPECT_EQ(outcome.Error->Number, c.number) << c.shows;
        EXPECT_EQ(outcome.ErrorTraces, 1) << c.shows;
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
    EXPECT_EQ(h.Body(h.Qry()),
              "\r\n" + std::string(kStar) +
                  Line("Public Const QDEF_Orders                                    As String = \"qryOrders\"") +
                  Line("Public Const QDEF_Orders_lngOrderId                         As String = \"lngOrderId\"") +
                  Line("Public Const QDEF_Orders_P_Start_Date                       As String = \"Start Date\""));
    EXPECT_TRUE(h.generator->LastRunCancelled());
    EXPECT_EQ(h.generator->LastRunError(), 0);
    EXPECT_EQ(h.generator->Outcome().State, RunState::Cancelled);
    EXPECT_EQ(h.generator->Outcome().Tables.Considered, 1);
    EXPECT_EQ(h.generator->Outcome().Queries.Considered, 1);
}

TEST(Run, CancelInsideAQuerysFields) {
    Harness h;
    Schema(h);
    h.events.CancelAt = 4 + 1;  // four tables, then the first field line of qryOrders
    h.Run();
    EXPECT_NE(h.Tbl().find("TDEF_Order_lngOrderId"), std::string::npos) << "the table module is complete";
    EXPECT_EQ(h.Body(h.Qry()),
              "\r\n" + std::string(kStar) +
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
