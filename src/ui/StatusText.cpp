#include "ui/StatusText.h"

#include <algorithm>
#include <string>

namespace morvane {

namespace {

Text Number(std::int64_t n) {
    const std::string digits = std::to_string(n);
    return Text(digits.begin(), digits.end());
}

// "1 error", "2 errors"
Text Counted(std::int64_t n, const Text& singular, const Text& plural) {
    return Number(n) + u" " + (n == 1 ? singular : plural);
}

Text FileNameOf(const Text& path) {
    const auto slash = path.find_last_of(u"/\\");
    return slash == Text::npos ? path : path.substr(slash + 1);
}

Text JoinAnd(const std::vector<Text>& items) {
    Text out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += i + 1 == items.size() ? u" and " : u", ";
        out += items[i];
    }
    return out;
}

Text ModuleName(RunModule module) {
    switch (module) {
    case RunModule::TblDefs: return u"modDbTblDefs.bas";
    case RunModule::QryDefs: return u"modDbQryDefs.bas";
    case RunModule::None: break;
    }
    return {};
}

// What the run was doing when it failed, with the module in it ("writing PATH").
Text StepPhrase(RunStep step, const Text& where) {
    const Text it = where.empty() ? Text(u"the module") : where;
    switch (step) {
    case RunStep::Backup: return u"moving " + it + u" aside";
    case RunStep::Create: return u"creating " + it;
    case RunStep::Write: return u"writing " + it;
    case RunStep::Close: return u"closing " + it;
    case RunStep::Walk: return where.empty() ? Text(u"reading the schema") : u"reading the schema for " + where;
    case RunStep::Open: return u"opening the database";
    case RunStep::None: break;
    }
    return where.empty() ? Text() : u"in " + where;
}

Text ErrorText(const RunOutcome& outcome) {
    if (!outcome.Error) return {};
    Text text = u"error " + Number(outcome.Error->Number);
    if (!outcome.Error->Description.empty()) text += u" (" + outcome.Error->Description + u")";
    return text;
}

Text FailureText(const RunOutcome& outcome) {
    Text text = u"Failed";
    if (outcome.State == RunState::OpenFailed) {
        text += u": the database could not be opened";
        if (!outcome.FailedPath.empty()) text += u" (" + outcome.FailedPath + u")";
    } else {
        const Text phrase = StepPhrase(
            outcome.FailedStep, outcome.FailedPath.empty() ? ModuleName(outcome.FailedModule) : outcome.FailedPath);
        if (!phrase.empty()) text += u" " + phrase;
    }
    const Text error = ErrorText(outcome);
    if (!error.empty()) text += u": " + error;
    return text;
}

// "tbl", "tbl or tab", "tbl, tab or t_"; the built-in prefix when none is given.
Text PrefixList(const std::vector<Text>& prefixes, const Text& builtIn) {
    if (prefixes.empty()) return builtIn;
    Text list;
    for (std::size_t i = 0; i < prefixes.size(); ++i) {
        if (i > 0) list += i + 1 == prefixes.size() ? u" or " : u", ";
        list += prefixes[i];
    }
    return list;
}

// Why a written module holds nothing, when the prefixes are the reason; empty otherwise.
Text PrefixHint(const ModuleCounts& counts, const Text& kind, const std::vector<Text>& prefixes, const Text& builtIn) {
    if (counts.Blocks > 0 || counts.SkippedPrefix == 0) return {};
    return u"; no " + kind + u" name starts with " + PrefixList(prefixes, builtIn) +
           u" (choose yours with Prefixes\u2026)";
}

}  // namespace

ProgressBarState ProgressBarOf(const RunProgress& p) {
    const bool queries = p.QueriesTotal > 0 || p.QueriesDone > 0;
    ProgressBarState state;
    state.Value = queries ? p.QueriesDone : p.TablesDone;
    state.Maximum = queries ? p.QueriesTotal : p.TablesTotal;
    state.Label = (queries ? Text(u"queries ") : Text(u"tables ")) + Number(state.Value) + u"/" + Number(state.Maximum);
    return state;
}

Text RunStatusText(const RunOutcome& outcome, const Text& targetDir, const std::vector<Text>& tablePrefixes,
                   const std::vector<Text>& queryPrefixes) {
    switch (outcome.State) {
    case RunState::NotRun: return {};
    case RunState::Written: {
        std::vector<Text> doubts;
        if (outcome.ErrorTraces > 0) doubts.push_back(Counted(outcome.ErrorTraces, u"error", u"errors"));
        if (outcome.WarningTraces > 0) doubts.push_back(Counted(outcome.WarningTraces, u"warning", u"warnings"));
        const Text head = doubts.empty() ? Text(u"Done: ") : u"Done with " + JoinAnd(doubts) + u": ";
        return head +
               JoinAnd({Counted(outcome.Tables.Blocks, u"table block", u"table blocks"),
                        Counted(outcome.Tables.Enumerations, u"enumeration", u"enumerations"),
                        Counted(outcome.Queries.Blocks, u"query block", u"query blocks")}) +
               u" written to " + targetDir + PrefixHint(outcome.Tables, u"table", tablePrefixes, u"tbl") +
               PrefixHint(outcome.Queries, u"query", queryPrefixes, u"qry");
    }
    case RunState::Cancelled: {
        Text text = u"Cancelled: the modules in " + targetDir + u" are incomplete";
        std::vector<Text> kept;
        for (const RunBackup& backup : outcome.Backups) kept.push_back(FileNameOf(backup.BackupPath));
        if (!kept.empty()) text += u"; the earlier ones are kept as " + JoinAnd(kept);
        return text;
    }
    case RunState::OpenFailed:
    case RunState::Failed: return FailureText(outcome);
    }
    return {};
}

namespace {

// The path with its middle left out, keep characters of it in all ("/ho…src").
Text ElidedPath(const Text& path, std::size_t keep) {
    if (keep >= path.size()) return path;
    const std::size_t tail = keep / 2;
    const std::size_t head = keep - tail;
    return path.substr(0, head) + u"\u2026" + path.substr(path.size() - tail);
}

Text ReplacedAll(Text text, const Text& what, const Text& with) {
    if (what.empty() || what == with) return text;
    for (auto at = text.find(what); at != Text::npos; at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
    return text;
}

// The line with every path kept to at most keep characters.
Text WithPathsKept(const Text& line, const std::vector<Text>& paths, std::size_t keep) {
    // Longer paths first, so that a path that holds a shorter one is replaced whole.
    std::vector<Text> sorted(paths);
    std::sort(sorted.begin(), sorted.end(), [](const Text& a, const Text& b) { return a.size() > b.size(); });
    Text out = line;
    for (const Text& path : sorted) {
        if (!path.empty()) out = ReplacedAll(out, path, ElidedPath(path, keep));
    }
    return out;
}

// The line with its paths shortened as far as needed to fit, or as far as they go.
Text WithPathsFitted(const Text& line, const std::vector<Text>& paths, const std::function<int(const Text&)>& measure,
                     int width) {
    if (measure(line) <= width) return line;
    std::size_t longest = 0;
    for (const Text& path : paths) {
        if (!path.empty() && line.find(path) != Text::npos) longest = std::max(longest, path.size());
    }
    // The most of the paths that fits: measure grows with keep.
    std::size_t low = 0;
    std::size_t high = longest;
    while (low < high) {
        const std::size_t mid = (low + high + 1) / 2;
        if (measure(WithPathsKept(line, paths, mid)) <= width) low = mid;
        else high = mid - 1;
    }
    return WithPathsKept(line, paths, low);
}

}  // namespace

Text RunStatusCompactText(const RunOutcome& outcome) {
    switch (outcome.State) {
    case RunState::NotRun: return {};
    case RunState::Written: {
        const Text head = outcome.ErrorTraces > 0
                              ? u"Done with " + Counted(outcome.ErrorTraces, u"error", u"errors") + u": "
                              : Text(u"Done: ");
        Text text = head + Counted(outcome.Tables.Blocks, u"table", u"tables") + u", " +
                    Counted(outcome.Tables.Enumerations, u"enum", u"enums") + u", " +
                    Counted(outcome.Queries.Blocks, u"query", u"queries");
        const bool missed = (outcome.Tables.Blocks == 0 && outcome.Tables.SkippedPrefix > 0) ||
                            (outcome.Queries.Blocks == 0 && outcome.Queries.SkippedPrefix > 0);
        if (missed) text += u"; see Prefixes\u2026";
        return text;
    }
    case RunState::Cancelled: return u"Cancelled: the modules are incomplete";
    case RunState::OpenFailed:
    case RunState::Failed: {
        const Text error = ErrorText(outcome);
        return error.empty() ? Text(u"Failed") : u"Failed: " + error;
    }
    }
    return {};
}

Text FitStatusText(const Text& line, const StatusFit& fit, const std::function<int(const Text&)>& measure, int width) {
    Text fitted = WithPathsFitted(line, fit.Paths, measure, width);
    if (measure(fitted) <= width) return fitted;
    if (!fit.Compact.empty()) fitted = WithPathsFitted(fit.Compact, fit.Paths, measure, width);
    if (measure(fitted) <= width) return fitted;
    // Not even that: the end goes, with an ellipsis.
    while (!fitted.empty() && measure(fitted + u"\u2026") > width) fitted.pop_back();
    return fitted + u"\u2026";
}

}  // namespace morvane
