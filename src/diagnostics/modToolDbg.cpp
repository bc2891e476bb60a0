#include "diagnostics/modToolDbg.h"

#include <algorithm>
#include <string>

#include "platform/ProgramPath.h"
#include "platform/ProgramStart.h"
#include "text/modTool.h"

namespace morvane {

std::unique_ptr<LogRegistry> gLogs;

namespace {

// The window search under way (meaningless between searches).
Text mSearchTitle;
bool mFound = false;
platform::WindowHandle mFoundWindow = 0;

}  // namespace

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

void StartDebugView() {
    if (FindWindowByTitle(kDebugViewTitle) != 0) return;
    const Text file = platform::ExecutableFileName(kDebugViewFile);
    const Text path = platform::JoinPath(platform::ProgramDirectory(), file);
    if (FileExists(path)) {
        platform::StartProgram(path, file, platform::kShowNoActivate);
    }
}

platform::WindowHandle FindWindowByTitle(const Text& vTitle) {
    mSearchTitle = vTitle;
    mFound = false;
    mFoundWindow = 0;
    platform::EnumWindows(&EnumWindowsCallback, 0);
    return mFoundWindow;
}

std::int32_t EnumWindowsCallback(platform::WindowHandle hwnd, std::intptr_t /*lParam*/) {
    const std::int32_t n = platform::GetWindowTextLengthA(hwnd) + 1;
    std::string buffer(static_cast<std::size_t>(n), ' ');
    const std::int32_t k = platform::GetWindowTextA(hwnd, buffer.data(), n);
    const Text title = AnsiToText(std::string_view(buffer.data(), static_cast<std::size_t>(std::max(k, 0))));
    if (title.find(mSearchTitle) != Text::npos) {
        mFound = true;
        mFoundWindow = hwnd;
    }
    return mFound ? 0 : 1;
}

}  // namespace morvane
