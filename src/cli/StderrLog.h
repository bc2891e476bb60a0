#pragma once
// A trace listener that prints every error trace line on standard error (and, when asked,
// the warning lines too). It never fails: a failing listener would stop the hand-over.

#include "diagnostics/ILog.h"

namespace morvane {

class Console;

class StderrLog final : public ILog {
public:
    StderrLog(Console& console, bool withWarnings);
    void Error(const Text& rhs) override;
    void TraceIn(const Text&) override {}
    void Traceout(const Text&) override {}
    void Trace(const Text& rhs) override;

    [[nodiscard]] int ErrorLines() const noexcept { return mErrorLines; }

private:
    void Print(const Text& rhs);

    Console& mConsole;
    bool mWithWarnings;
    int mErrorLines = 0;
};

}  // namespace morvane
