#pragma once
// The working trace sink: every trace call becomes one trace text, which goes to the debug
// output, to the program's log file in the user's state folder (while WriteToFile is on) and to
// every registered listener.

#include <memory>

#include "diagnostics/IDebug.h"
#include "platform/LogFile.h"
#include "text/Text.h"

namespace morvane {

class CDebug final : public IDebug {
public:
    // Starts the debug viewer when needed and names the log file (made with its first record);
    // nothing here fails.
    CDebug();
    // Closes the log file, ignoring a failure.
    ~CDebug() override = default;
    CDebug(const CDebug&) = delete;
    CDebug& operator=(const CDebug&) = delete;

    void Init(const Text& vPreFix, bool vStopOnError, bool vWriteToFile) override;
    void LogRegister(const std::shared_ptr<ILog>& rLog) override;
    void LogUnregister(const std::shared_ptr<ILog>& rLog) override;
    void SetStopOnError(bool vStop) override { mStopOnError = vStop; }
    [[nodiscard]] bool StopOnError() const override { return mStopOnError; }
    void SetWriteToFile(bool vEnable) override { mWriteToFile = vEnable; }
    [[nodiscard]] bool WriteToFile() const override { return mWriteToFile; }
    void TraceClear() override;
    bool TraceIn(const Text& sFunction, const Text& msg) override;
    bool Traceout(const Text& sFunction, const Text& msg) override;
    bool Trace(const Text& sFunction, const Text& msg) override;
    bool TraceError(const Text& sFunction, const Text& msg, bool vPrintErr = false) override;
    bool TraceWarn(const Text& sFunction, const Text& msg) override;
    void TraceThrough(const Text& msg) override;

    // The full path of the log file, whether it exists yet or not; empty when the user has no
    // state folder (no HOME, no LOCALAPPDATA).
    [[nodiscard]] const Text& LogPath() const noexcept { return mLogPath; }

private:
    // The label column: sFunction padded with spaces to 32 characters; a longer label whole.
    [[nodiscard]] static Text FormatLabel(const Text& sFunction);
    void Output(const Text& text);
    void WriteLog(const Text& text);

    Text mPreFix;
    Text mTraceHead;
    Text mInHead;
    Text mOutHead;
    Text mErrorHead;
    Text mWarnHead;
    Text mLogPath;
    platform::LogFile mLogFile;
    bool mWriteToFile = false;
    bool mStopOnError = false;
};

}  // namespace morvane
