#pragma once
// The listener registry and the start of the debug viewer.

#include <cstdint>
#include <memory>
#include <vector>

#include "diagnostics/ILog.h"
#include "platform/WindowSearch.h"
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

// The debug viewer's program file beside this program, and the title word of its window.
inline constexpr char16_t kDebugViewFile[] = u"dbgview";
inline constexpr char16_t kDebugViewTitle[] = u"DebugView";

// Starts the debug viewer from the program's directory unless a window titled with
// "DebugView" is open; nothing happens when the viewer is not there. A failure to start it
// passes to the caller.
void StartDebugView();

// The first top-level window whose title holds vTitle (case-sensitive), 0 when none.
// Not reentrant: the search keeps its state at module level.
[[nodiscard]] platform::WindowHandle FindWindowByTitle(const Text& vTitle);

// One step of the window search: nonzero to go on, 0 once a match is found.
std::int32_t EnumWindowsCallback(platform::WindowHandle hwnd, std::intptr_t lParam);

}  // namespace morvane
