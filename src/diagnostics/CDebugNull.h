#pragma once
// A trace sink that writes nothing; listeners are still registered with the registry.

#include "diagnostics/IDebug.h"

namespace morvane {

class CDebugNull final : public IDebug {
public:
    void Init(const Text&, bool, bool) override {}
    void LogRegister(const std::shared_ptr<ILog>& rLog) override;
    void LogUnregister(const std::shared_ptr<ILog>& rLog) override;
    void SetStopOnError(bool) override {}
    [[nodiscard]] bool StopOnError() const override { return false; }
    void SetWriteToFile(bool) override {}
    [[nodiscard]] bool WriteToFile() const override { return false; }
    void TraceClear() override {}
    bool TraceIn(const Text&, const Text&) override { return true; }
    bool Traceout(const Text&, const Text&) override { return true; }
    bool Trace(const Text&, const Text&) override { return true; }
    bool TraceError(const Text&, const Text&, bool = false) override { return true; }
    bool TraceWarn(const Text&, const Text&) override { return true; }
    void TraceThrough(const Text&) override {}
};

}  // namespace morvane
