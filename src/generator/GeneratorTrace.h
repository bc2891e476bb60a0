#pragma once
// Warning traces: the one path for every doubt about the modules, the generator's and the
// schema source's alike. A warning becomes a warning trace line (through the trace object when
// there is one) and is handed to every watch open on the calling thread, which is how a run
// counts its warnings and how the front ends show them.

#include <functional>

#include "text/Text.h"

namespace morvane {

void TraceWarning(const Text& sFunction, const Text& msg);

// Receives every warning traced on this thread while it lives (watches nest; each one sees
// every warning, the latest opened first).
class WarningWatch {
public:
    explicit WarningWatch(std::function<void(const Text& sFunction, const Text& msg)> onWarning);
    ~WarningWatch();
    WarningWatch(const WarningWatch&) = delete;
    WarningWatch& operator=(const WarningWatch&) = delete;

private:
    friend void TraceWarning(const Text& sFunction, const Text& msg);
    std::function<void(const Text&, const Text&)> mOnWarning;
    WarningWatch* mOuter;
};

}  // namespace morvane
