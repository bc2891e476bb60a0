#pragma once
// The status area's texts: the progress bar during a run and the line after it, built from the
// generator's progress counts and from the run's outcome alone.

#include <cstdint>
#include <vector>

#include "generator/MorvaneHost.h"
#include "generator/RunOutcome.h"
#include "text/Text.h"

namespace morvane {

// The progress bar: the table walk, then the query walk, each from 0 to its total.
struct ProgressBarState {
    std::int32_t Value = 0;
    std::int32_t Maximum = 0;
    Text Label;  // "tables 120/2000", "queries 3/20"
    friend bool operator==(const ProgressBarState&, const ProgressBarState&) = default;
};
[[nodiscard]] ProgressBarState ProgressBarOf(const RunProgress& progress);

// The line after a run into targetDir:
//   "Done: 12 table blocks, 3 enumerations and 4 query blocks written to DIR"
//   "Done with 2 errors: …" when error traces were written during a run that wrote both modules,
//   "Done with 2 warnings: …", "Done with 1 error and 2 warnings: …" when warnings were traced
//   "Cancelled: the modules in DIR are incomplete; the earlier ones are kept as …bakN"
//   "Failed: …" with the module, the step and the error
// and empty text for a generator that has not run. When a written module holds no block because
// every name missed the prefixes in effect (tablePrefixes, queryPrefixes; empty: "tbl", "qry"),
// the line says so and where other prefixes are set:
//   "…; no table name starts with tbl (set table=PREFIX under [prefixes] in morvane.ini beside
//   the database)"
[[nodiscard]] Text RunStatusText(const RunOutcome& outcome, const Text& targetDir,
                                 const std::vector<Text>& tablePrefixes = {},
                                 const std::vector<Text>& queryPrefixes = {});

}  // namespace morvane
