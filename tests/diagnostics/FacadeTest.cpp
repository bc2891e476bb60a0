// The trace facade: DbgInit, DbgTrace and DbgTraceError over both sinks, and the error being
// handled left as it was.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "DiagTestSupport.h"
#include "diagnostics/CDebug.h"
#include "diagnostics/CDebugNull.h"
#include "diagnostics/modDbgTraceIf.h"
#include "diagnostics/modToolDbg.h"
#include "support/RecordingDebug.h"
#include "text/Err.h"

namespace morvane::test {
namespace {

class FacadeTest : public DiagnosticsTest {};

// A sink that notes every call and answers TraceError with its StopOnError switch.
using NotingDebug = testkit::RecordingDebug;

TEST_F(FacadeTest, DbgInitWithoutASinkCreatesAWorkingOne) {
    const std::shared_ptr<IDebug> none;
    DbgInit(none, u"Morvane", false, true);
    EXPECT_EQ(none, nullptr) << "the caller's reference stays unset";
    const auto created = std::dynamic_pointer_cast<CDebug>(DbgObject());
    ASSERT_NE(created, nullptr);
    EXPECT_FALSE(created->StopOnError());
    EXPECT_TRUE(created->WriteToFile());
    EXPECT_TRUE(DbgTrace(u"modMain.Main", u"up"));
    ASSERT_EQ(mOutput.size(), 1u);
    EXPECT_EQ(mOutput[0], "Trace: Morvane.modMain.Main" + std::string(20, ' ') + ": up");
    EXPECT_EQ(ReadLogRecords(LogPath()), "\"" + mOutput[0] + "\"\r\n");
}

TEST_F(FacadeTest, DbgInitAgainReplacesAndReleasesTheSink) {
    auto first = std::make_shared<CDebugNull>();
    const std::weak_ptr<CDebugNull> watch = first;
    DbgInit(first, u"A", false, false);
    EXPECT_EQ(DbgObject(), first) << "the facade holds the caller's object itself";
    first.reset();
    EXPECT_FALSE(watch.expired());
    auto second = std::make_shared<NotingDebug>();
    DbgInit(second, u"B", false, false);
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(DbgObject(), second);
}

TEST_F(FacadeTest, NullSinkAnswersTrueAndWritesNothing) {
    Journal journal;
    auto log = std::make_shared<RecordingLog>("log", journal);
    auto null = std::make_shared<CDebugNull>();
    DbgInit(null, u"Morvane", false, true);
    null->LogRegister(log);
    EXPECT_TRUE(HasLogs());
    EXPECT_FALSE(null->StopOnError());
    EXPECT_FALSE(null->WriteToFile());
    EXPECT_TRUE(DbgTrace(u"L", u"m"));
    EXPECT_TRUE(DbgTraceError(u"L", u"m"));
    {
        ErrHandling handling(ErrRecord{70, u"src", u"Permission denied"});
        EXPECT_TRUE(DbgTraceError(u"L", u"m", true));
        EXPECT_TRUE(null->TraceError(u"L", u"m", true));
    }
    null->TraceClear();
    null->TraceThrough(u"m");
    EXPECT_TRUE(mOutput.empty());
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(fs::is_empty(mProgramDir));
    null->LogUnregister(log);
    EXPECT_FALSE(HasLogs());
}

struct DetailsCase {
    const char* name;
    Text msg;
    bool vPrintErr;
    std::optional<ErrRecord> error;
    Text expected;  // the message that reaches the sink
};

TEST_F(FacadeTest, DbgTraceErrorAddsTheErrorsDetailsOnlyWhenAsked) {
    const ErrRecord denied{70, u"CDbMorvane", u"Permission denied"};
    const DetailsCase cases[] = {
        {"empty message, details", u"", true, denied, u"CDbMorvane: (70) Permission denied"},
        {"source glued to the message", u"open", true, denied, u"openCDbMorvane: (70) Permission denied"},
        {"negative number", u"", true, ErrRecord{-2147217900, u"DAO.Database", u"Jet says no"},
         u"DAO.Database: (-2147217900) Jet says no"},
        {"no error being handled", u"msg", true, std::nullopt, u"msg"},
        {"details not asked for", u"msg", false, denied, u"msg"},
        {"empty source and description", u"m", true, ErrRecord{5, u"", u""}, u"m: (5) "},
    };
    auto sink = std::make_shared<NotingDebug>();
    DbgInit(sink, u"P", false, false);
    bool answer = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sink->Calls.clear();
        sink->SetStopOnError(answer = !answer);
        std::optional<ErrHandling> handling;
        if (c.error) handling.emplace(*c.error);
        EXPECT_EQ(DbgTraceError(u"CDbMorvane.Run", c.msg, c.vPrintErr), answer) << "the sink's answer";
        ASSERT_EQ(sink->Calls.size(), 1u);
        EXPECT_EQ(sink->Calls[0].Kind, u"error");
        EXPECT_EQ(sink->Calls[0].Function, u"CDbMorvane.Run");
        EXPECT_EQ(sink->Calls[0].Message, c.expected);
        EXPECT_FALSE(sink->Calls[0].PrintErr) << "the facade has added the details itself";
    }
}

TEST_F(FacadeTest, StartUpSettingsGiveOneLineErrorsThatDoNotStop) {
    auto dbg = std::make_shared<CDebug>();
    DbgInit(dbg, u"morvane", false, true);
    EXPECT_TRUE(DbgTrace(u"CDbMorvane.Run", u"x"));
    ErrHandling handling(ErrRecord{70, u"CDbMorvane", u"Permission denied"});
    EXPECT_FALSE(DbgTraceError(u"CDbMorvane.Run", u"", true));
    ASSERT_EQ(mOutput.size(), 2u);
    EXPECT_EQ(mOutput[1],
              "ERROR: morvane.CDbMorvane.Run" + std::string(18, ' ') + ": CDbMorvane: (70) Permission denied");
}

TEST_F(FacadeTest, TracingLeavesTheErrorBeingHandledAsItWas) {
    // Everything that could touch it runs: details, a log that cannot be written, a listener
    // that fails.
    const fs::path blocker = mTemp / "blocker";
    WriteBytes(blocker, "");
    ScopedEnv state(kStateVariable, (blocker / "state").string());
    Journal journal;
    auto failing = std::make_shared<FailingLog>("failing", journal);
    const ErrRecord record{70, u"CDbMorvane", u"Permission denied"};
    DbgInit(nullptr, u"morvane", false, true);
    ErrHandling handling(record);
    DbgTraceError(u"CDbMorvane.Run", u"", true);
    EXPECT_EQ(ErrCurrent(), record);
    DbgObject()->TraceError(u"CDbMorvane.Run", u"m", true);
    DbgObject()->TraceClear();
    DbgTrace(u"CDbMorvane.Run", u"m");
    EXPECT_EQ(ErrCurrent(), record);
    DbgObject()->LogRegister(failing);
    EXPECT_THROW(DbgTraceError(u"CDbMorvane.Run", u"", true), VbError);
    EXPECT_EQ(ErrCurrent(), record);
    EXPECT_EQ(mOutput.size(), 5u);
}

}  // namespace
}  // namespace morvane::test
