#pragma once
// The wording of morvane-gen's messages about a run, one message per problem in the form
//   morvane-gen: FILE: cause (error N)
// why a database could not be opened, why a module could not be written, that reads failed,
// and what the written modules hold.

#include <functional>
#include <string>
#include <vector>

#include "generator/RunOutcome.h"
#include "text/Err.h"

namespace morvane {

class TerminalPrompt;

inline constexpr const char* kProgram = "morvane-gen: ";

// The description (or the standard one) and the number: "Disk full (error 61)". A quoted or
// trailing mention of path in the description is left out, as the message names it already.
[[nodiscard]] std::string ErrText(const ErrRecord& record, const std::string& path = {});

// "morvane-gen: DB: CAUSE", the cause taken from an outcome whose state is OpenFailed, or the
// reader's problem when there is one.
[[nodiscard]] std::string CannotOpenMessage(const std::string& database, const RunOutcome& outcome,
                                            const std::string& readerProblem = {});

// Why the run ended without both modules (State Failed): the locked module that was aborted,
// the file operation that failed with a hint about its directory, or the error that ended it.
[[nodiscard]] std::string WriteFailureMessage(const RunOutcome& outcome, const TerminalPrompt& prompt,
                                              bool interactive);

// "Saved PATH as BACKUP" for every module the run moved aside, in the order they were moved.
[[nodiscard]] std::vector<std::string> BackupLines(const RunOutcome& outcome);
// For every backup whose module is not there now (the run moved it aside and wrote nothing in
// its place): the message that names the backup and how to undo the move.
[[nodiscard]] std::vector<std::string> UndoLines(const RunOutcome& outcome,
                                                 const std::function<bool(const Text&)>& exists);

// Both modules written, but reads failed: "morvane-gen: DB: modules written, but N reads failed...".
[[nodiscard]] std::string ReadsFailedMessage(const std::string& database, const RunOutcome& outcome, bool check);

// "modDbTblDefs.bas: 12 tables, 3 enumerations (2 of 14 tables left out: ...)" and the query
// module's line; prefixes: those in effect, as shown to the user.
[[nodiscard]] std::string TableSummaryLine(const ModuleCounts& counts, const std::vector<std::string>& prefixes);
[[nodiscard]] std::string QuerySummaryLine(const ModuleCounts& counts, const std::vector<std::string>& prefixes);
// When no table (no query) qualified because of its prefix: the hint naming the prefix and the
// option; empty otherwise.
[[nodiscard]] std::string TableHint(const ModuleCounts& counts, const std::vector<std::string>& prefixes);
[[nodiscard]] std::string QueryHint(const ModuleCounts& counts, const std::vector<std::string>& prefixes);

}  // namespace morvane
