#pragma once
// The listener registry and the start of the debug viewer.

#include <cstdint>
#include <memory>
#include <vector>

#include "diagnostics/ILog.h"
#include "text/Text.h"

namespace morvane {

// The registry: listeners in registration order, each at most once (by ObjectKey).
struct LogEntry {
    std::uintptr_t Key;
    std::shared_ptr<ILog> Log;
};
using LogRegistry = std::vector<LogEntry>;
extern std::unique_ptr<LogRegistry> gLogs;

void InitLogs();
[[nodiscard]] bool HasLogs();
// A copy of the listeners in registration order (a listener may unregister during a hand-over).
[[nodiscard]] std::vector<std::shared_ptr<ILog>> LogListeners();
void LogAdd(const std::shared_ptr<ILog>& rLog);
void LogRemove(const std::shared_ptr<ILog>& rLog);

}  // namespace morvane
