#include "diagnostics/modToolDbg.h"

#include <algorithm>

#include "text/modTool.h"

namespace morvane {

std::unique_ptr<LogRegistry> gLogs;

void InitLogs() { gLogs = std::make_unique<LogRegistry>(); }

bool HasLogs() { return gLogs && !gLogs->empty(); }

std::vector<std::shared_ptr<ILog>> LogListeners() {
    std::vector<std::shared_ptr<ILog>> out;
    if (gLogs) {
        out.reserve(gLogs->size());
        for (const auto& e : *gLogs) out.push_back(e.Log);
    }
    return out;
}

void LogAdd(const std::shared_ptr<ILog>& rLog) {
    if (!IsSomething(rLog)) return;
    if (!gLogs) InitLogs();
    const auto key = ObjectKey(rLog);
    const bool present = std::any_of(gLogs->begin(), gLogs->end(), [&](const LogEntry& e) { return e.Key == key; });
    if (!present) gLogs->push_back(LogEntry{key, rLog});
}

void LogRemove(const std::shared_ptr<ILog>& rLog) {
    if (!gLogs || !IsSomething(rLog)) return;
    const auto key = ObjectKey(rLog);
    gLogs->erase(std::remove_if(gLogs->begin(), gLogs->end(), [&](const LogEntry& e) { return e.Key == key; }),
                 gLogs->end());
}

}  // namespace morvane
