/*
 * Calls that trace something go through Add, which appends them to Calls in the order made, each
 * with the error current at that moment. The setters only store their values, and log registration
 * is ignored. ScopedRecordingDebug keeps its own share of the recorder, so a test can inspect the
 * calls through * and -> while the scope lasts.
 */
#pragma once
// A trace object that records every call, and a scope that installs one as the program's trace
// object (DbgInit) and drops it again (DbgReset).

#include <memory>
#include <vector>

#include "diagnostics/IDebug.h"
#include "diagnostics/modDbgTraceIf.h"
#include "text/Err.h"

namespace morvane::testkit {

struct TraceCall {
    Text Kind;  // "in", "out", "trace", "error", "warn", "through", "clear"
    // Empty for "clear" and "through", whose calls carry no function name.
    Text Function;
    Text Message;
    // Comes from TraceError's last argument; the other kinds leave it false.
    bool PrintErr = false;
    ErrRecord ErrAtCall;  // the error being handled when the call was made
};

class RecordingDebug final : public IDebug {
public:
    void Init(const Text& vPreFix, bool vStopOnError, bool vWriteToFile) override {
        PreFix = vPreFix;
        mStop = vStopOnError;
        mToFile = vWriteToFile;
    }
    void LogRegister(const std::shared_ptr<ILog>&) override {}
    void LogUnregister(const std::shared_ptr<ILog>&) override {}
    void SetStopOnError(bool v) override { mStop = v; }
    [[nodiscard]] bool StopOnError() const override { return mStop; }
    void SetWriteToFile(bool v) override { mToFile = v; }
    [[nodiscard]] bool WriteToFile() const override { return mToFile; }
    // Adds an entry and leaves Calls as it is, so the calls made before a clear can still be
    // checked.
    void TraceClear() override { Add(u"clear", {}, {}); }
    bool TraceIn(const Text& f, const Text& m) override { return Add(u"in", f, m); }
    bool Traceout(const Text& f, const Text& m) override { return Add(u"out", f, m); }
    bool Trace(const Text& f, const Text& m) override { return Add(u"trace", f, m); }
    // Add must stay on the left: it returns true, so the result is mStop, and the call is recorded
    // even when mStop is false and would cut the expression short.
    bool TraceError(const Text& f, const Text& m, bool p = false) override { return Add(u"error", f, m, p) && mStop; }
    bool TraceWarn(const Text& f, const Text& m) override { return Add(u"warn", f, m); }
    void TraceThrough(const Text& m) override { Add(u"through", {}, m); }

    // The calls of one kind.
    [[nodiscard]] std::vector<TraceCall> OfKind(const Text& kind) const {
        std::vector<TraceCall> out;
        for (const auto& c : Calls) {
            if (c.Kind == kind) out.push_back(c);
        }
        return out;
    }

    Text PreFix;
    std::vector<TraceCall> Calls;

private:
    bool Add(Text kind, const Text& f, const Text& m, bool p = false) {
        // ErrCurrent() is read now and stored with the call, since the current error may be
        // another by the time a test looks.
        Calls.push_back(TraceCall{std::move(kind), f, m, p, ErrCurrent()});
        return true;
    }
    bool mStop = false;
    bool mToFile = false;
};

class ScopedRecordingDebug {
public:
    ScopedRecordingDebug() : mDebug(std::make_shared<RecordingDebug>()) { DbgInit(mDebug, u"test", false, false); }
    // Runs before mDebug is released, so the recorder is still alive during the reset.
    ~ScopedRecordingDebug() { DbgReset(); }
    // A copy would call DbgReset at its own end and so drop the trace object while the other scope
    // still counts on it.
    ScopedRecordingDebug(const ScopedRecordingDebug&) = delete;
    ScopedRecordingDebug& operator=(const ScopedRecordingDebug&) = delete;
    RecordingDebug& operator*() const { return *mDebug; }
    RecordingDebug* operator->() const { return mDebug.get(); }

private:
    std::shared_ptr<RecordingDebug> mDebug;
};

}  // namespace morvane::testkit
