#pragma once
// The progress of a run as the status line "tables 120/2000, queries 0/2000", redrawn at most
// every tenth of a second (and always at the end of the query walk).

#include <chrono>
#include <string>

#include "generator/MorvaneHost.h"

namespace morvane {

class Console;

class ProgressLine final : public IProgressSink {
public:
    explicit ProgressLine(Console& console);
    void Progress(const RunProgress& progress) override;

    [[nodiscard]] static std::string Format(const RunProgress& progress);

private:
    Console& mConsole;
    std::chrono::steady_clock::time_point mLastDrawn{};
    bool mDrawnOnce = false;
};

}  // namespace morvane
