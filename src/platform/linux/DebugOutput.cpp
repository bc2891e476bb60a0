#include "platform/DebugOutput.h"

#include <syslog.h>

#include <string>
#include <utility>

#include "platform/ProgramPath.h"
#include "text/Text.h"

namespace morvane::platform {

namespace {

DebugOutputSink& Sink() {
    static DebugOutputSink sink;
    return sink;
}

void WriteToSystemLog(std::string_view ansi) {
    // openlog keeps the pointer it is given, so the tag lives as long as the program.
    static const std::string tag = [] {
        std::string name;
        try {
            name = TextToUtf8(ProgramName());
        } catch (...) {
        }
        return name.empty() ? std::string("morvane") : name;
    }();
    static const bool opened = [] {
        openlog(tag.c_str(), LOG_PID, LOG_USER);
        return true;
    }();
    (void)opened;
    const std::string text(ansi);
    syslog(LOG_DEBUG, "%s", text.c_str());
}

}  // namespace

void OutputDebugStringA(std::string_view ansi) {
    if (Sink()) {
        Sink()(ansi);
    } else {
        WriteToSystemLog(ansi);
    }
}

DebugOutputSink SetDebugOutputSink(DebugOutputSink sink) { return std::exchange(Sink(), std::move(sink)); }

}  // namespace morvane::platform
