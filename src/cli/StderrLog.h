#pragma once
// A trace listener that prints the error and warning trace lines on standard error when asked
// (-v), and counts the error lines either way. It never fails: a failing listener would stop
// the hand-over.

#include "diagnostics/ILog.h"

namespace morvane {

class Console;

class StderrLog final : public ILog {
public:
    StderrLog(Console& console, bool shown);
    void Error(const Text& rhs) override;
    void TraceIn(const Text&) override {}
    void Traceout(const Text&) override {}
    void Trace(const Text& rhs) override;

    [[nodiscard]] int ErrorLines() const noexcept { return mErrorLines; }

private:
    void Print(const Text& rhs);

    Console& mConsole;
    bool mShown;
    int mErrorLines = 0;
};

}  // namespace morvane
