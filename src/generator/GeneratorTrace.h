#pragma once
// Warning traces of the generator: through the trace object when there is one.

#include "text/Text.h"

namespace morvane {

void TraceWarning(const Text& sFunction, const Text& msg);

}  // namespace morvane
