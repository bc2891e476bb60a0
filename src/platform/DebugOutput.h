#pragma once
// The debug output: where every trace text goes first. On Linux the text is written to the
// system log at debug priority, tagged with the program's name (journalctl -f -t NAME shows it
// live); on Windows it goes to OutputDebugStringW, where a debug viewer shows it. Tests replace
// the writer to see what would have been written.

#include <functional>
#include <string_view>

namespace morvane::platform {

// Receives the text exactly as the debug output would get it (Windows-1252 bytes, no line end).
using DebugOutputSink = std::function<void(std::string_view ansi)>;

// Sends one text to the debug output.
void OutputDebugStringA(std::string_view ansi);

// Replaces the writer; an empty sink brings back the system's debug output. Returns the previous sink.
DebugOutputSink SetDebugOutputSink(DebugOutputSink sink);

}  // namespace morvane::platform
