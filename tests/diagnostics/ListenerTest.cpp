// The listener registry and the hand-over of trace lines to the listeners.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "DiagTestSupport.h"
#include "diagnostics/CDebug.h"
#include "diagnostics/CDebugNull.h"
#include "diagnostics/modDbgTraceIf.h"
#include "diagnostics/modToolDbg.h"
#include "text/Err.h"

namespace morvane::test {
namespace {

class ListenerTest : public DiagnosticsTest {};

TEST_F(ListenerTest, EachOperationReachesItsListenerOperation) {
    struct Case {
        const char* name;
        std::function<void(CDebug&)> call;
        const char* operation;
        Text line;
    };
    const Text pad(31, u' ');
    const Case cases[] = {
        {"TraceIn", [](CDebug& d) { d.TraceIn(u"L", u"m"); }, "TraceIn", u">>>>>: P.L" + pad + u": m"},
        {"Traceout", [](CDebug& d) { d.Traceout(u"L", u"m"); }, "Traceout", u"<<<<<: P.L" + pad + u": m"},
        {"Trace", [](CDebug& d) { d.Trace(u"L", u"m"); }, "Trace", u"Trace: P.L" + pad + u": m"},
        {"TraceWarn", [](CDebug& d) { d.TraceWarn(u"L", u"m"); }, "Trace", u"Warn:  P.L" + pad + u": m"},
        {"TraceThrough", [](CDebug& d) { d.TraceThrough(u"raw"); }, "Trace", u"raw"},
        {"TraceClear", [](CDebug& d) { d.TraceClear(); }, "Trace", u"DBGVIEWCLEAR"},
        {"TraceError", [](CDebug& d) { d.TraceError(u"L", u"m"); }, "Error", u"ERROR: P.L" + pad + u": m"},
        {"TraceError with details", [](CDebug& d) { d.TraceError(u"L", u"m", true); }, "Error",
         u"ERROR: P.L" + pad + u": m\r\n" + Text(43, u' ') + u"0: "},
    };
    Journal journal;
    CDebug dbg;
    dbg.Init(u"P", false, false);
    dbg.LogRegister(std::make_shared<RecordingLog>("a", journal));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        journal.clear();
        c.call(dbg);
        EXPECT_EQ(journal, (Journal{{"a", c.operation, c.line}}));
    }
}

TEST_F(ListenerTest, ListenersGetEachLineOnceInRegistrationOrder) {
    Journal journal;
    auto a = std::make_shared<RecordingLog>("a", journal);
    auto b = std::make_shared<RecordingLog>("b", journal);
    auto c = std::make_shared<RecordingLog>("c", journal);
    auto d = std::make_shared<RecordingLog>("d", journal);
    auto dbg = std::make_shared<CDebug>();
    CDebugNull null;
    dbg->Init(u"P", false, false);
    EXPECT_FALSE(HasLogs());
    dbg->LogRegister(c);
    null.LogRegister(a);  // both sinks share the one registry
    dbg->LogRegister(b);
    dbg->LogRegister(c);  // already there: stays at its first place
    dbg->LogRegister(nullptr);
    ASSERT_NE(gLogs, nullptr);
    EXPECT_EQ(gLogs->size(), 3u);
    dbg->TraceThrough(u"1");
    EXPECT_EQ(journal, (Journal{{"c", "Trace", u"1"}, {"a", "Trace", u"1"}, {"b", "Trace", u"1"}}));

    journal.clear();
    dbg->LogUnregister(d);  // never registered: nothing changes
    null.LogUnregister(nullptr);
    dbg->LogUnregister(a);
    dbg->TraceThrough(u"2");
    EXPECT_EQ(journal, (Journal{{"c", "Trace", u"2"}, {"b", "Trace", u"2"}}));

    journal.clear();
    dbg->LogRegister(a);  // registered again: now at the end
    dbg->TraceThrough(u"3");
    EXPECT_EQ(journal, (Journal{{"c", "Trace", u"3"}, {"b", "Trace", u"3"}, {"a", "Trace", u"3"}}));
}

TEST_F(ListenerTest, AFailingListenerStopsTheHandOverAndReachesTheCaller) {
    Journal journal;
    DbgInit(nullptr, u"P", false, true);
    DbgObject()->LogRegister(std::make_shared<RecordingLog>("first", journal));
    DbgObject()->LogRegister(std::make_shared<FailingLog>("failing", journal));
    DbgObject()->LogRegister(std::make_shared<RecordingLog>("after", journal));
    const Text line = u"Trace: P.L" + Text(31, u' ') + u": m";
    try {
        DbgTrace(u"L", u"m");
        FAIL() << "the listener's failure must reach the caller";
    } catch (const VbError& e) {
        EXPECT_EQ(e.Record(), (ErrRecord{errc::InvalidCall, u"FailingLog", u"listener refused"}));
    }
    EXPECT_EQ(journal, (Journal{{"first", "Trace", line}, {"failing", "Trace", line}}));
    // The text had gone to the debug output and the log already.
    ASSERT_EQ(mOutput.size(), 1u);
    EXPECT_EQ(ReadLogRecords(LogPath()), "\"" + TextToAnsi(line) + "\"\r\n");

    journal.clear();
    EXPECT_THROW(DbgTraceError(u"L", u"m"), VbError);
    EXPECT_THROW(DbgObject()->TraceClear(), VbError);
    EXPECT_EQ(journal.size(), 4u);
    EXPECT_EQ(journal[1].Log, "failing");
    EXPECT_EQ(journal[3].Log, "failing");
}

TEST_F(ListenerTest, AListenerMayUnregisterWhileItReceives) {
    Journal journal;
    class LeavingLog final : public RecordingLog {
    public:
        using RecordingLog::RecordingLog;
        std::weak_ptr<ILog> Self;

    protected:
        void Note(const char* operation, const Text& rhs) override {
            RecordingLog::Note(operation, rhs);
            LogRemove(Self.lock());
        }
    };
    auto leaving = std::make_shared<LeavingLog>("leaving", journal);
    leaving->Self = leaving;
    CDebug dbg;
    dbg.LogRegister(leaving);
    dbg.LogRegister(std::make_shared<RecordingLog>("stays", journal));
    dbg.TraceThrough(u"1");
    dbg.TraceThrough(u"2");
    EXPECT_EQ(journal, (Journal{{"leaving", "Trace", u"1"}, {"stays", "Trace", u"1"}, {"stays", "Trace", u"2"}}));
}

TEST_F(ListenerTest, RegistryHoldsItsListenersUntilRemovedOrRenewed) {
    Journal journal;
    auto log = std::make_shared<RecordingLog>("a", journal);
    const std::weak_ptr<RecordingLog> watch = log;
    LogAdd(log);
    log.reset();
    EXPECT_FALSE(watch.expired());
    EXPECT_TRUE(HasLogs());
    InitLogs();
    EXPECT_TRUE(watch.expired()) << "a new registry drops the old one's references";
    EXPECT_FALSE(HasLogs());

    log = std::make_shared<RecordingLog>("b", journal);
    const std::weak_ptr<RecordingLog> watchB = log;
    LogAdd(log);
    LogRemove(log);
    log.reset();
    EXPECT_TRUE(watchB.expired());
}

TEST_F(ListenerTest, WithoutListenersTheLineStillGoesOut) {
    CDebug dbg;
    dbg.Init(u"P", false, true);
    EXPECT_FALSE(HasLogs());
    EXPECT_TRUE(dbg.Trace(u"L", u"m"));
    ASSERT_EQ(mOutput.size(), 1u);
    EXPECT_EQ(ReadLogRecords(LogPath()), "\"" + mOutput[0] + "\"\r\n");
}

}  // namespace
}  // namespace morvane::test
