#include "diagnostics/CDebug.h"

#include <chrono>
#include <string>

#include "diagnostics/LogTimestamp.h"
#include "diagnostics/modDbgTraceIf.h"
#include "diagnostics/modToolDbg.h"
#include "platform/DebugOutput.h"
#include "platform/LogFile.h"
#include "platform/ProgramPath.h"
#include "text/Err.h"
#include "text/modTool.h"

namespace morvane {

namespace {

constexpr std::size_t kLabelWidth = 32;

// The same text for every listener, through the listener operation that receives it. A
// listener's failure ends the hand-over and reaches the caller.
template <class Deliver>
void HandOver(Deliver&& deliver) {
    if (!HasLogs()) return;
    for (const auto& log : LogListeners()) {
        deliver(*log);
    }
}

}  // namespace

CDebug::CDebug() {
    Step([] { StartDebugView(); });
    // The log lies in the user's state folder under the program's name, never beside the
    // program: an installed program's folder is not the user's to write into, and a file there
    // would outlive an uninstall. It is made with its first record, so a start that logs
    // nothing (--help, a run without traces) leaves no file behind. Without such a folder
    // there is no log; the debug output still gets every line.
    Step([&] {
        const Text name = platform::ProgramName();
        if (!name.empty()) mLogPath = platform::JoinPath(platform::StateDirectory(), name + u".txt");
    });
}

void CDebug::Init(const Text& vPreFix, bool vStopOnError, bool vWriteToFile) {
    mWriteToFile = vWriteToFile;
    mStopOnError = vStopOnError;
    mPreFix = vPreFix;
    if (mPreFix.empty() || mPreFix.back() != u'.') mPreFix += u'.';
    mTraceHead = u"Trace: " + mPreFix;
    mInHead = u">>>>>: " + mPreFix;
    mOutHead = u"<<<<<: " + mPreFix;
    mErrorHead = u"ERROR: " + mPreFix;
    mWarnHead = u"Warn:  " + mPreFix;
}

void CDebug::LogRegister(const std::shared_ptr<ILog>& rLog) { LogAdd(rLog); }

void CDebug::LogUnregister(const std::shared_ptr<ILog>& rLog) { LogRemove(rLog); }

Text CDebug::FormatLabel(const Text& sFunction) {
    Text label = sFunction;
    if (label.size() < kLabelWidth) label.append(kLabelWidth - label.size(), u' ');
    return label;
}

void CDebug::TraceClear() { TraceThrough(u"DBGVIEWCLEAR"); }

bool CDebug::TraceIn(const Text& sFunction, const Text& msg) {
    const Text line = mInHead + FormatLabel(sFunction) + u": " + msg;
    Output(line);
    HandOver([&](ILog& log) { log.TraceIn(line); });
    return true;
}

bool CDebug::Traceout(const Text& sFunction, const Text& msg) {
    const Text line = mOutHead + FormatLabel(sFunction) + u": " + msg;
    Output(line);
    HandOver([&](ILog& log) { log.Traceout(line); });
    return true;
}

bool CDebug::Trace(const Text& sFunction, const Text& msg) {
    const Text line = mTraceHead + FormatLabel(sFunction) + u": " + msg;
    Output(line);
    HandOver([&](ILog& log) { log.Trace(line); });
    return true;
}

bool CDebug::TraceWarn(const Text& sFunction, const Text& msg) {
    const Text line = mWarnHead + FormatLabel(sFunction) + u": " + msg;
    Output(line);
    HandOver([&](ILog& log) { log.Trace(line); });
    return true;
}

bool CDebug::TraceError(const Text& sFunction, const Text& msg, bool vPrintErr) {
    const Text first = mErrorHead + FormatLabel(sFunction) + u": ";
    Text second;
    if (vPrintErr) {
        const ErrRecord& err = ErrCurrent();
        second = u"\r\n" + Text(first.size(), u' ') + NumberText(err.Number) + u": " + err.Description;
    }
    const Text text = first + msg + second;
    Output(text);
    HandOver([&](ILog& log) { log.Error(text); });
    return mStopOnError;
}

void CDebug::TraceThrough(const Text& msg) {
    Output(msg);
    HandOver([&](ILog& log) { log.Trace(msg); });
}

void CDebug::Output(const Text& text) {
    platform::OutputDebugStringA(TextToAnsi(text));
    if (mWriteToFile) WriteLog(text);
}

void CDebug::WriteLog(const Text& text) {
    if (mLogPath.empty()) return;
    // Each step may fail on its own (no folder, disk full); the next one still runs, and the
    // error being handled by whoever traced is left as it is. A log that could not be opened
    // is tried again with every record.
    if (!mLogFile.IsOpen()) {
        Step([&] {
            (void)platform::EnsureStateDirectory();
            mLogFile.OpenAppend(mLogPath);
        });
    }
    // The record: the time stamp and the trace text, each in double quotes, joined by a comma.
    const std::string stamp = LocalTimestamp(std::chrono::system_clock::now());
    Step([&] { mLogFile.Write("\"" + stamp + "\",\"" + TextToAnsi(text) + "\"\r\n"); });
    Step([&] { mLogFile.Close(); });
    Step([&] { mLogFile.OpenAppend(mLogPath); });
}

std::shared_ptr<IDebug> CreateDefaultDebug() { return std::make_shared<CDebug>(); }

}  // namespace morvane
