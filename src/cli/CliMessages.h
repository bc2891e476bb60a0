#pragma once
// The wording of morvane-gen's messages about a run: why a database could not be opened, why a
// module could not be written, and that a run was cancelled. Every message starts with the
// program's name.

#include <string>

#include "generator/RunOutcome.h"
#include "text/Err.h"

namespace morvane {

class TerminalPrompt;

inline constexpr const char* kProgram = "morvane-gen: ";

// The description (or the standard one) and the number: "Disk full (error 61)".
[[nodiscard]] std::string ErrText(const ErrRecord& record);

// "morvane-gen: cannot open database 'DB': CAUSE", the cause taken from an outcome whose state
// is OpenFailed.
[[nodiscard]] std::string CannotOpenMessage(const std::string& database, const RunOutcome& outcome);

// Why the run ended without both modules (State Failed): the locked module that was aborted,
// the file operation that failed with a hint about its directory, or the error of the trace.
[[nodiscard]] std::string WriteFailureMessage(const RunOutcome& outcome, const TerminalPrompt& prompt,
                                              bool interactive);

}  // namespace morvane
