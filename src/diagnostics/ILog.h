#pragma once
// A listener: receives every finished trace line of the working sink.

#include "text/Text.h"

namespace morvane {

class ILog {
public:
    virtual ~ILog() = default;
    virtual void Error(const Text& rhs) = 0;     // lines of TraceError
    virtual void TraceIn(const Text& rhs) = 0;   // lines of TraceIn
    virtual void Traceout(const Text& rhs) = 0;  // lines of Traceout
    virtual void Trace(const Text& rhs) = 0;     // lines of Trace, TraceWarn and TraceThrough
};

}  // namespace morvane
