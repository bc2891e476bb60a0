#include "platform/DebugOutput.h"

#include <utility>

#include "platform/win32/Win32.h"

namespace morvane::platform {

namespace {

DebugOutputSink& Sink() {
    static DebugOutputSink sink;
    return sink;
}

}  // namespace

void OutputDebugStringA(std::string_view ansi) {
    if (Sink()) {
        Sink()(ansi);
        return;
    }
    // The wide call, so that the text does not depend on the process's code page: the viewer
    // gets it converted by the system.
    ::OutputDebugStringW(win32::Wide(AnsiToText(ansi)).c_str());
}

DebugOutputSink SetDebugOutputSink(DebugOutputSink sink) { return std::exchange(Sink(), std::move(sink)); }

}  // namespace morvane::platform
