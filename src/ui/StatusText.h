#pragma once
// The status area's texts: the progress bar during a run and the line after it, built from the
// generator's progress counts and from the run's outcome alone.

#include <cstdint>
#include <functional>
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
//   "…; no table name starts with tbl (choose yours with Prefixes…)"
// (the Prefixes… button saves them in morvane.ini beside the database)
[[nodiscard]] Text RunStatusText(const RunOutcome& outcome, const Text& targetDir,
                                 const std::vector<Text>& tablePrefixes = {},
                                 const std::vector<Text>& queryPrefixes = {});

// The short form of the line for a narrow window: the outcome and the counts alone
//   "Done: 12 tables, 3 enums, 4 queries", "Cancelled: the modules are incomplete",
//   "Failed: error 70 (…)"
[[nodiscard]] Text RunStatusCompactText(const RunOutcome& outcome);

// What may give way when the status line is too long for its place: the paths it may hold (the
// target directory, the failed module, the database) and its short form.
struct StatusFit {
    std::vector<Text> Paths;
    Text Compact;
};

// The status line shortened to fit width (in the units of measure): the paths in it lose their
// middle ("/home/ann/…/src") before anything else does, so that the outcome and the counts stay
// readable; when that is not enough, the short form (its paths shortened too) stands in; only
// when even that is too long is it cut at its end.
[[nodiscard]] Text FitStatusText(const Text& line, const StatusFit& fit, const std::function<int(const Text&)>& measure,
                                 int width);

}  // namespace morvane
