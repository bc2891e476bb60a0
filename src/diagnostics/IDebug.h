#pragma once
// A trace sink: receives labelled trace calls and turns them into trace lines.

#include <memory>

#include "diagnostics/ILog.h"
#include "text/Text.h"

namespace morvane {

class IDebug {
public:
    virtual ~IDebug() = default;
    virtual void Init(const Text& vPreFix, bool vStopOnError, bool vWriteToFile) = 0;
    virtual void LogRegister(const std::shared_ptr<ILog>& rLog) = 0;
    virtual void LogUnregister(const std::shared_ptr<ILog>& rLog) = 0;
    virtual void SetStopOnError(bool vStop) = 0;
    [[nodiscard]] virtual bool StopOnError() const = 0;
    virtual void SetWriteToFile(bool vEnable) = 0;
    [[nodiscard]] virtual bool WriteToFile() const = 0;
    virtual void TraceClear() = 0;
    virtual bool TraceIn(const Text& sFunction, const Text& msg) = 0;
    virtual bool Traceout(const Text& sFunction, const Text& msg) = 0;
    virtual bool Trace(const Text& sFunction, const Text& msg) = 0;
    virtual bool TraceError(const Text& sFunction, const Text& msg, bool vPrintErr = false) = 0;
    virtual bool TraceWarn(const Text& sFunction, const Text& msg) = 0;
    virtual void TraceThrough(const Text& msg) = 0;
};

}  // namespace morvane
