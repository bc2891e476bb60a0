#pragma once
// Warning traces of the generator: through the trace object when there is one.

#include "text/Text.h"

namespace morvane {

void TraceWarning(const Text& sFunction, const Text& msg);

// The star line that opens every table and query block.
[[nodiscard]] const Text& StarLine();

// The text without its trailing spaces (spaces only).
[[nodiscard]] Text TrimTrailingSpaces(const Text& text);

}  // namespace morvane
