#include "cli/ProgressLine.h"

#include "cli/Console.h"

namespace morvane {

ProgressLine::ProgressLine(Console& console) : mConsole(console) {}

// Only what is known: the queries once their walk has begun.
std::string ProgressLine::Format(const RunProgress& p) {
    std::string line = "tables " + std::to_string(p.TablesDone) + "/" + std::to_string(p.TablesTotal);
    if (p.QueriesTotal > 0 || p.QueriesDone > 0) {
        line += ", queries " + std::to_string(p.QueriesDone) + "/" + std::to_string(p.QueriesTotal);
    }
    return line;
}

void ProgressLine::Progress(const RunProgress& progress) {
    const auto now = std::chrono::steady_clock::now();
    const bool finished = progress.TablesDone == progress.TablesTotal &&
                          progress.QueriesDone == progress.QueriesTotal && progress.QueriesTotal > 0;
    if (mDrawnOnce && !finished && now - mLastDrawn < std::chrono::milliseconds(100)) return;
    mDrawnOnce = true;
    mLastDrawn = now;
    mConsole.Status(Format(progress));
}

}  // namespace morvane
